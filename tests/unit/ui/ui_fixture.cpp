// ui_fixture.cpp - the shared fixture of the screens' tests (ui_fixture.h).
#include "ui_fixture.h"

#include <cstring>
#include <filesystem>

#include "app/globals.h"
#include "le.h"
#include "log/log.h"
#include "mem/mem.h"
#include "ui/dialogs.h"
#include "ui/frame.h"
#include "ui/gauge.h"

namespace uitest {

namespace {

using zubtest::PutDword;
using zubtest::PutWord;

void PutString(std::string* out, const std::string& text) {
  out->append(text);
  out->push_back('\0');
}

constexpr DWORD kModal = WS_POPUP | DS_MODALFRAME | WS_CAPTION | WS_SYSMENU | DS_SETFONT;
constexpr DWORD kModeless = WS_POPUP | WS_VISIBLE | DS_MODALFRAME | DS_SETFONT;
constexpr DWORD kButton = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
constexpr DWORD kDefault = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON;
constexpr DWORD kStatic = WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX;
constexpr DWORD kEdit =
    WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_UPPERCASE | ES_OEMCONVERT | ES_AUTOHSCROLL;

Item Button(WORD id, const char* text, int x, int y, bool isDefault = false) {
  return {x, y, 40, 14, id, isDefault ? kDefault : kButton, "", 0x80, text};
}
Item Static(WORD id, const char* text, int x, int y, int cx, int cy) {
  return {x, y, cx, cy, id, kStatic, "", 0x82, text};
}

}  // namespace

std::string DialogTemplate(DWORD style, int x, int y, int cx, int cy, const std::string& caption,
                           const std::vector<Item>& items) {
  std::string out;
  PutDword(out, style);
  out.push_back(static_cast<char>(items.size()));
  PutWord(out, x);
  PutWord(out, y);
  PutWord(out, cx);
  PutWord(out, cy);
  PutString(&out, "");  // no menu
  PutString(&out, "");  // the dialog class
  PutString(&out, caption);
  if (style & DS_SETFONT) {
    PutWord(out, 8);
    PutString(&out, "Helv");
  }
  for (const Item& item : items) {
    PutWord(out, item.x);
    PutWord(out, item.y);
    PutWord(out, item.cx);
    PutWord(out, item.cy);
    PutWord(out, item.id);
    PutDword(out, item.style);
    if (item.className.empty())
      out.push_back(static_cast<char>(item.classByte));
    else
      PutString(&out, item.className);
    PutString(&out, item.text);
    out.push_back('\0');  // no extra bytes
  }
  return out;
}

// A filled block and a one-pixel diagonal, so that the shadow of some set
// pixels falls on clear ones and that of others on set ones.
bool ArtPixelSet(int x, int y) {
  if (x >= 2 && x < 10 && y >= 1 && y < 7) return true;
  return x >= 20 && x < 30 && y == x - 19;
}

std::string ArtworkDib() {
  const int rowBytes = ((kArtWidth + 7) / 8 + 3) & ~3;
  BITMAPINFOHEADER header = {};
  header.biSize = 40;
  header.biWidth = kArtWidth;
  header.biHeight = kArtHeight;
  header.biPlanes = 1;
  header.biBitCount = 1;
  header.biCompression = BI_RGB;
  header.biSizeImage = rowBytes * kArtHeight;
  std::string out(reinterpret_cast<const char*>(&header), sizeof header);
  const unsigned char colors[8] = {0, 0, 0, 0, 255, 255, 255, 0};  // black, white
  out.append(reinterpret_cast<const char*>(colors), sizeof colors);
  for (int row = kArtHeight - 1; row >= 0; row--) {  // bottom-up
    std::string bits(rowBytes, '\0');
    for (int x = 0; x < kArtWidth; x++)
      if (ArtPixelSet(x, row)) bits[x / 8] |= static_cast<char>(0x80 >> (x % 8));
    out += bits;
  }
  return out;
}

std::unique_ptr<Resources> RegisterProgramResources(bool withArtwork) {
  auto res = std::make_unique<Resources>();
  const Item gauge = {33, 53, 205, 15, 502, WS_CHILD | WS_VISIBLE, GAUGE_CLASS, 0, ""};
  res->blobs.push_back(DialogTemplate(kModeless, 10, 70, 248, 98, "",
                                      {Static(1001, "Please wait.", 33, 7, 205, 21), gauge,
                                       Static(503, "", 96, 33, 148, 11)}));
  res->blobs.push_back(DialogTemplate(kModal | WS_VISIBLE, 10, 75, 223, 159, "Welcome",
                                      {Button(401, "&Update", 8, 59, true),
                                       Button(402, "&Review", 8, 103), Button(403, "&Exit", 8, 133),
                                       Static(503, "template text", 37, 8, 177, 44)}));
  res->blobs.push_back(DialogTemplate(kModeless, 10, 70, 247, 117, "",
                                      {Static(1001, "Searching.", 32, 5, 209, 19),
                                       {98, 96, 50, 15, 403, kButton, "", 0x80, "&Exit"},
                                       Static(501, "", 79, 33, 165, 9)}));
  res->blobs.push_back(DialogTemplate(kModal, 9, 75, 200, 117, "Setup",
                                      {Button(407, "&Resume", 52, 97, true),
                                       Button(403, "&Exit", 108, 97),
                                       Static(0xFFFF, "You've asked to exit.", 33, 14, 157, 12)}));
  const Item edit208 = {46, 104, 173, 12, 501, kEdit, "", 0x81, ""};
  res->blobs.push_back(DialogTemplate(kModal, 10, 75, 229, 150, "Review",
                                      {edit208, Button(408, "&Install", 38, 130, true),
                                       Button(409, "&Restore", 94, 130),
                                       Button(406, "Cancel", 150, 130)}));
  const Item edit215 = {43, 104, 176, 12, 501, kEdit, "", 0x81, ""};
  res->blobs.push_back(DialogTemplate(kModal, 10, 75, 229, 150, "Setup",
                                      {edit215, Button(408, "&Continue", 66, 130, true),
                                       Button(406, "&Exit", 122, 130),
                                       Static(503, "", 42, 10, 170, 13)}));
  const WORD ids[] = {200, 201, 202, 205, 208, 215};
  for (size_t i = 0; i < sizeof ids / sizeof ids[0]; i++)
    res->entries.push_back({5, ids[i], nullptr, 0});
  if (withArtwork) {
    res->blobs.push_back(ArtworkDib());
    res->entries.push_back({2, 350, nullptr, 0});
  }
  for (size_t i = 0; i < res->entries.size(); i++) {
    res->entries[i].data = res->blobs[i].data();
    res->entries[i].size = res->blobs[i].size();
  }
  w16::RegisterResourceTable(res->entries.data(), res->entries.size());
  return res;
}

UiTest::UiTest(int depth, const std::string& extraIni) : machine([depth, &extraIni] {
  zubtest::MachineOptions options;
  options.depth = depth;
  options.extraIni = extraIni;
  return options;
}()) {
  MemReset();
  LogReset();
  DialogsReset();
  FrameReset();
  AppInstance = w16::ProgramInstance();
  FatalError = 0;
  UserExit = 0;
  lstrcpy(DestDir, "C:\\ZUB");
  std::filesystem::create_directories(machine.hostC("C:\\ZUB"));
  resources = RegisterProgramResources();
  w16::SetMessageBoxHook([this](HWND, const char* text, const char*, UINT) {
    boxes.push_back(text);
    return IDOK;
  });
}

UiTest::~UiTest() {
  std::string error;
  w16::SetMessageBoxHook({});
  w16::LoadScript("", &error);
  w16::SetFaultPlan("", &error);
  DestroyFrameWindow();
  w16::ResetLayer();
  w16::RegisterResourceTable(nullptr, 0);
  DialogsReset();
  FrameReset();
  LogReset();
  MemReset();
  DestDir[0] = 0;
  FatalError = 0;
  UserExit = 0;
}

void UiTest::CreateFrame(const char* title) {
  ASSERT_EQ(CreateFrameWindow(title), 1) << "FatalError " << FatalError;
  ASSERT_NE(FrameWindow, nullptr);
}

void UiTest::Script(const std::string& text) {
  std::string error;
  ASSERT_TRUE(w16::LoadScript(text, &error)) << error;
}

std::string UiTest::FinishLog() {
  LogFinish();
  return machine.readFile(machine.hostC("C:\\ZUB\\update.log"));
}

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) count++;
  return count;
}

RECT ClientOnScreen(HWND window) {
  RECT client;
  GetClientRect(window, &client);
  POINT origin = {0, 0};
  ClientToScreen(window, &origin);
  OffsetRect(&client, origin.x, origin.y);
  return client;
}

std::string Describe(COLORREF color) {
  return "(" + std::to_string(GetRValue(color)) + ", " + std::to_string(GetGValue(color)) + ", " +
         std::to_string(GetBValue(color)) + ")";
}

}  // namespace uitest
