// template_builder.cpp - see template_builder.h.
#include "template_builder.h"

namespace usertest {
namespace {

void PutWord(std::vector<BYTE>* out, int v) {
  out->push_back(static_cast<BYTE>(v));
  out->push_back(static_cast<BYTE>(v >> 8));
}

void PutDword(std::vector<BYTE>* out, DWORD v) {
  PutWord(out, static_cast<int>(v & 0xFFFF));
  PutWord(out, static_cast<int>(v >> 16));
}

void PutString(std::vector<BYTE>* out, const std::string& s) {
  out->insert(out->end(), s.begin(), s.end());
  out->push_back(0);
}

}  // namespace

std::vector<BYTE> DialogBytes(DWORD style, int x, int y, int cx, int cy, const std::string& caption,
                              int points, const std::string& face, const std::vector<Item>& items) {
  std::vector<BYTE> out;
  if (points > 0) style |= DS_SETFONT;
  PutDword(&out, style);
  out.push_back(static_cast<BYTE>(items.size()));
  PutWord(&out, x);
  PutWord(&out, y);
  PutWord(&out, cx);
  PutWord(&out, cy);
  PutString(&out, "");
  PutString(&out, "");
  PutString(&out, caption);
  if (points > 0) {
    PutWord(&out, points);
    PutString(&out, face);
  }
  for (const Item& item : items) {
    PutWord(&out, item.x);
    PutWord(&out, item.y);
    PutWord(&out, item.cx);
    PutWord(&out, item.cy);
    PutWord(&out, item.id);
    PutDword(&out, item.style | WS_CHILD | WS_VISIBLE);
    if (item.kind != 0)
      out.push_back(static_cast<BYTE>(item.kind));
    else
      PutString(&out, item.cls);
    if (item.ordinal >= 0) {
      out.push_back(0xFF);
      PutWord(&out, item.ordinal);
    } else {
      PutString(&out, item.text);
    }
    out.push_back(0);
  }
  return out;
}

void Resources::Add(int id, std::vector<BYTE> bytes) { dialogs_.emplace_back(id, std::move(bytes)); }

void Resources::Register() {
  entries_.clear();
  for (auto& d : dialogs_)
    entries_.push_back({5 /* RT_DIALOG */, static_cast<WORD>(d.first), d.second.data(), d.second.size()});
  w16::RegisterResourceTable(entries_.data(), entries_.size());
}

std::vector<BYTE> WelcomeLike() {
  DWORD modal = WS_POPUP | DS_MODALFRAME | WS_CAPTION | WS_SYSMENU;
  return DialogBytes(modal, 10, 75, 223, 159, "Welcome", 8, "Helv",
                     {{8, 59, 40, 14, 401, BS_DEFPUSHBUTTON | WS_TABSTOP, 0x80, "", "&Update"},
                      {8, 103, 40, 14, 402, BS_PUSHBUTTON | WS_TABSTOP, 0x80, "", "&Review"},
                      {8, 133, 40, 14, 403, BS_PUSHBUTTON | WS_TABSTOP, 0x80, "", "&Exit"},
                      {37, 8, 177, 44, 503, SS_LEFT | SS_NOPREFIX, 0x82, "", "Tom & Jerry"},
                      {60, 120, 120, 12, 501, ES_UPPERCASE | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP,
                       0x81, "", ""},
                      {7, 87, 208, 1, 1502, SS_BLACKFRAME, 0x82, "", ""}});
}

}  // namespace usertest
