// png_test.cpp - SaveScreenPng read back with libpng, and ScreenRgb.
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "gdi_fixture.h"

namespace {

using gditest::ScreenDc;

// Reads an 8-bit RGB PNG into RGB bytes; false when it is not one.
bool ReadPng(const std::string& path, int* width, int* height, std::string* rgb) {
  // Binary mode keeps the PNG bytes as they are on platforms that translate line ends.
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  bool ok = false;
  // libpng reports an error by jumping back to this setjmp, which then returns non-zero. The block
  // is skipped, ok is still false, and the clean-up below runs on both paths.
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, f);
    png_read_info(png, info);
    // A palette, grey or alpha image is refused here, with the outputs left untouched.
    if (png_get_color_type(png, info) == PNG_COLOR_TYPE_RGB &&
        png_get_bit_depth(png, info) == 8) {
      *width = static_cast<int>(png_get_image_width(png, info));
      *height = static_cast<int>(png_get_image_height(png, info));
      // Rows are packed without padding, three bytes a pixel, so row y starts at y * width * 3.
      rgb->assign(static_cast<size_t>(*width) * *height * 3, '\0');
      for (int y = 0; y < *height; ++y)
        png_read_row(png, reinterpret_cast<png_bytep>(&(*rgb)[static_cast<size_t>(y) * *width * 3]),
                     nullptr);
      // Set only after the last row, so a file that breaks off halfway still counts as unreadable.
      ok = true;
    }
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return ok;
}

TEST(Png, SavedScreenReadsBackEqual) {
  for (int depth : {4, 8, 24}) {
    ScreenDc s(depth, "40x30");
    // The fills and the corner pixel use colours of the standard 16-colour palette, so the exact
    // values checked below can hold at 4 bits too.
    s.Fill(RECT{0, 0, 40, 30}, RGB(0, 0, 128));
    s.Fill(RECT{5, 5, 20, 12}, RGB(255, 0, 0));
    // The last pixel of the last row shows up a row or column lost at the end.
    SetPixel(s.dc, 39, 29, RGB(255, 255, 255));
    TextOut(s.dc, 2, 14, "Ab", 2);
    std::string path = s.machine.folder() + "/shot.png";
    std::string error;
    ASSERT_TRUE(w16::SaveScreenPng(path, &error)) << error;
    int w = 0, h = 0;
    std::string rgb;
    ASSERT_TRUE(ReadPng(path, &w, &h, &rgb)) << depth;
    EXPECT_EQ(w, 40);
    EXPECT_EQ(h, 30);
    // Compared as a bool so that a mismatch does not print 3600 bytes twice.
    EXPECT_TRUE(rgb == w16::ScreenRgb()) << "depth " << depth;
    // Spot checks of the RGB layout itself.
    EXPECT_EQ(static_cast<unsigned char>(rgb[(5 * 40 + 5) * 3]), 255) << depth;
    // Green byte of the corner pixel: (29 * 40 + 39) * 3 + 1 = 3598, in a string of 3600.
    EXPECT_EQ(static_cast<unsigned char>(rgb[(29 * 40 + 39) * 3 + 1]), 255) << depth;
    EXPECT_EQ(static_cast<unsigned char>(rgb[2]), 128) << depth;
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
  }
}

TEST(Png, AFailedSaveReportsAndLeavesTheOldFile) {
  ScreenDc s(24, "8x8");
  std::string error;
  EXPECT_FALSE(w16::SaveScreenPng(s.machine.folder() + "/no/such/dir/shot.png", &error));
  EXPECT_NE(error.find("no/such/dir"), std::string::npos) << error;
  // A directory stands where the file should go: the rename fails.
  std::string target = s.machine.folder() + "/taken";
  // A directory with something in it cannot be replaced by a rename, and the inner one shows
  // afterwards that the contents survived.
  std::filesystem::create_directories(target + "/inside");
  EXPECT_FALSE(w16::SaveScreenPng(target, &error));
  EXPECT_TRUE(std::filesystem::is_directory(target + "/inside"));
  EXPECT_FALSE(std::filesystem::exists(target + ".tmp"));
}

TEST(Png, GenerationCountsChanges) {
  ScreenDc s(24, "8x8");
  uint64_t before = w16::ScreenGeneration();
  EXPECT_EQ(w16::ScreenGeneration(), before) << "reading changes nothing";
  s.Fill(RECT{0, 0, 2, 2}, RGB(1, 2, 3));
  // Only growth is asked for, so one fill may raise the counter by more than one.
  EXPECT_GT(w16::ScreenGeneration(), before);
  uint64_t after = w16::ScreenGeneration();
  s.Fill(RECT{20, 20, 30, 30}, RGB(1, 2, 3));
  EXPECT_EQ(w16::ScreenGeneration(), after) << "off the screen: no change";
}

}  // namespace
