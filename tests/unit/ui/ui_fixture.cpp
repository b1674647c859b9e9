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

// The table of src/res/setup.rc, as tools/rc compiled it into setup_res.
const w16::ResourceEntry* CompiledResourceTable(size_t* count);

namespace uitest {

// A filled block and a one-pixel diagonal, so that the shadow of some set
// pixels falls on clear ones and that of others on set ones.
bool ArtPixelSet(int x, int y) {
  // The block covers x 2 to 9 and y 1 to 6, the right and bottom bounds being exclusive.
  if (x >= 2 && x < 10 && y >= 1 && y < 7) return true;
  // The diagonal runs from (20, 1) to (29, 10), so both shapes stay inside the 40 x 12 artwork.
  return x >= 20 && x < 30 && y == x - 19;
}

std::string ArtworkDib() {
  // DIB rows are padded to a multiple of four bytes: 40 pixels need 5 bytes, which round up to 8.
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
    // The leftmost pixel is the highest bit of its byte: x = 20 sets 0x08 in byte 2. A set bit
    // selects colour 1, white; the padding bytes stay zero.
    for (int x = 0; x < kArtWidth; x++)
      if (ArtPixelSet(x, row)) bits[x / 8] |= static_cast<char>(0x80 >> (x % 8));
    out += bits;
  }
  return out;
}

std::unique_ptr<Resources> RegisterProgramResources(bool withArtwork) {
  auto res = std::make_unique<Resources>();
  size_t count = 0;
  const w16::ResourceEntry* compiled = CompiledResourceTable(&count);
  // The blob must be in place before the loop, because the backdrop's entry points into it. Adding
  // another blob later could move the string and leave that pointer dangling.
  res->blobs.push_back(ArtworkDib());
  for (size_t i = 0; i < count; i++) {
    w16::ResourceEntry entry = compiled[i];
    if (entry.type == 2 && entry.id == IDB_BACKDROP) {
      if (!withArtwork) continue;
      entry.data = res->blobs[0].data();
      entry.size = res->blobs[0].size();
    }
    res->entries.push_back(entry);
  }
  // Registered only after the loop, since push_back may move the entries while the table is
  // growing.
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
  // The hook captures this fixture, so the destructor has to remove it before the object goes
  // away.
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
  // The members are destroyed only after this body, so the entries and the artwork still exist
  // while the table is being withdrawn.
  w16::RegisterResourceTable(nullptr, 0);
  DialogsReset();
  FrameReset();
  LogReset();
  MemReset();
  DestDir[0] = 0;
  FatalError = 0;
  UserExit = 0;
}

// A failed ASSERT leaves only this helper; the calling test carries on unless it checks for the
// failure itself.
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
  // Advancing by one character counts overlapping matches too: "aa" occurs twice in "aaa".
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) count++;
  return count;
}

RECT ClientOnScreen(HWND window) {
  RECT client;
  GetClientRect(window, &client);
  POINT origin = {0, 0};
  ClientToScreen(window, &origin);
  // GetClientRect gives a rectangle starting at (0, 0), so moving it by the client origin's screen
  // position is enough.
  OffsetRect(&client, origin.x, origin.y);
  return client;
}

std::string Describe(COLORREF color) {
  return "(" + std::to_string(GetRValue(color)) + ", " + std::to_string(GetGValue(color)) + ", " +
         std::to_string(GetBValue(color)) + ")";
}

}  // namespace uitest
