// ui_fixture.h - what the tests of the screens share: the program's own
// resources as compiled from src/res/setup.rc, with artwork built in memory
// in place of the backdrop, a fixture that starts the program's modules
// clean on a temporary machine, and helpers to read the screen and the log.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "temp_machine.h"
#include "w16/layer.h"

namespace uitest {

// The artwork of the tests: a 1-bit DIB of kArtWidth x kArtHeight whose set
// pixels are the ones ArtPixelSet names.
constexpr int kArtWidth = 40;
constexpr int kArtHeight = 12;
bool ArtPixelSet(int x, int y);  // (x, y) from the top-left corner
std::string ArtworkDib();

// The program's resources (its nine dialogs, its icon) with the test artwork
// as bitmap 350, or without bitmap 350 when withArtwork is false. The data
// lives as long as the returned holder.
struct Resources {
  std::vector<std::string> blobs;
  std::vector<w16::ResourceEntry> entries;
};
std::unique_ptr<Resources> RegisterProgramResources(bool withArtwork = true);

// Every test starts on a machine of its own with the program's modules and
// the layer reset, and ends with them reset again.
class UiTest : public ::testing::Test {
 protected:
  // EXTRA_INI is appended to machine.ini (more drives, ...).
  explicit UiTest(int depth = 24, const std::string& extraIni = "");
  ~UiTest() override;

  // Frame window up: CreateFrameWindow with the fixture's resources.
  void CreateFrame(const char* title = "Zubanet 2.5 Update");
  // Loads a scripted user; fails the test on a line it cannot read.
  void Script(const std::string& text);
  // The run log as LogFinish writes it into C:\ZUB (DestDir for the test).
  std::string FinishLog();
  // Message boxes shown since the test began (texts), answered with IDOK.
  std::vector<std::string> boxes;

  zubtest::TempMachine machine;
  std::unique_ptr<Resources> resources;
};

// How often PART occurs in TEXT.
size_t Count(const std::string& text, const std::string& part);

// The client area of WINDOW in screen coordinates.
RECT ClientOnScreen(HWND window);
// A screen pixel as (r, g, b) text for failure messages.
std::string Describe(COLORREF color);

}  // namespace uitest
