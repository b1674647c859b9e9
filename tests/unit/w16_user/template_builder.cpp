// template_builder.cpp - see template_builder.h. The bytes come from the
// resource compiler's template writer, the one writer of the layout.
#include "template_builder.h"

#include "rc.h"

namespace usertest {

// Turns test-side item lists into dialog template bytes and offers them to the layer as its
// resource table. DialogBytes fills an rc::DialogTemplate and has rc::EncodeDialog lay it out;
// Resources owns the resulting bytes, and what Add stores reaches the layer only at the next
// Register.
std::vector<BYTE> DialogBytes(DWORD style, int x, int y, int cx, int cy, const std::string& caption,
                              int points, const std::string& face, const std::vector<Item>& items) {
  rc::DialogTemplate dialog;
  // A positive point size sets DS_SETFONT, the flag that says a template carries a font; with 0
  // the caller's style stays as given.
  dialog.style = points > 0 ? style | DS_SETFONT : style;
  dialog.x = x;
  dialog.y = y;
  dialog.cx = cx;
  dialog.cy = cy;
  dialog.caption = caption;
  dialog.points = points;
  dialog.face = face;
  for (const Item& item : items) {
    rc::DialogItem control;
    control.x = item.x;
    control.y = item.y;
    control.cx = item.cx;
    control.cy = item.cy;
    control.id = item.id;
    control.style = item.style | WS_CHILD | WS_VISIBLE;
    control.classByte = static_cast<uint8_t>(item.kind);
    control.className = item.cls;
    // Ordinal 0 counts as an ordinal; only negatives, such as the default -1, select the text.
    control.textIsOrdinal = item.ordinal >= 0;
    control.ordinal = static_cast<uint16_t>(item.ordinal);
    control.text = item.text;
    dialog.items.push_back(control);
  }
  return rc::EncodeDialog(dialog);
}

void Resources::Add(int id, std::vector<BYTE> bytes) { dialogs_.emplace_back(id, std::move(bytes)); }

void Resources::Register() {
  // Rebuilt from scratch, so a second Register does not list earlier dialogs twice. Entries point
  // into bytes dialogs_ owns.
  entries_.clear();
  for (auto& d : dialogs_)
    entries_.push_back({5 /* RT_DIALOG */, static_cast<WORD>(d.first), d.second.data(), d.second.size()});
  w16::RegisterResourceTable(entries_.data(), entries_.size());
}

// SS_NOPREFIX keeps the ampersand of "Tom & Jerry" literal, while in "&Update" it marks the
// mnemonic U.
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
