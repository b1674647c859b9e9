// icon_test.cpp - DrawIcon of the platform's icons and of a resource icon.
#include <cstring>
#include <vector>

#include "gdi_fixture.h"

namespace {

using gditest::CountColor;
using gditest::Hex;
using gditest::ScreenDc;
using w16::ScreenPixel;

constexpr COLORREF kGrey = RGB(128, 128, 128);

TEST(Icon, PlatformIconsAreRecognisable) {
  const struct {
    LPCSTR id;
    COLORREF body;     // the colour filling most of it
    COLORREF symbol;   // the colour of its sign
  } cases[] = {
      {IDI_HAND, RGB(255, 0, 0), RGB(255, 255, 255)},
      {IDI_EXCLAMATION, RGB(255, 255, 0), RGB(0, 0, 0)},
      {IDI_QUESTION, RGB(255, 255, 255), RGB(0, 0, 255)},
      {IDI_ASTERISK, RGB(0, 0, 255), RGB(255, 255, 255)},
      {IDI_APPLICATION, RGB(255, 255, 255), RGB(0, 0, 128)},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    ScreenDc s(24);
    s.Fill(RECT{0, 0, 64, 48}, kGrey);
    HICON icon = LoadIcon(nullptr, cases[i].id);
    ASSERT_NE(icon, nullptr) << "row " << i;
    ASSERT_TRUE(DrawIcon(s.dc, 10, 5, icon)) << "row " << i;
    RECT box{10, 5, 42, 37};
    EXPECT_GT(CountColor(box, cases[i].body), 200) << "row " << i;
    EXPECT_GT(CountColor(box, cases[i].symbol), 20) << "row " << i;
    // The corners let the screen show through; nothing outside is touched.
    EXPECT_EQ(Hex(ScreenPixel(10, 5)), Hex(kGrey)) << "row " << i;
    EXPECT_EQ(CountColor(RECT{0, 0, 64, 48}, kGrey),
              64 * 48 - 32 * 32 + CountColor(box, kGrey))
        << "row " << i;
  }
  ScreenDc s(24);
  EXPECT_FALSE(DrawIcon(s.dc, 0, 0, reinterpret_cast<HICON>(12345)));
}

TEST(Icon, ResourceIconWithItsMaskAtEveryDepth) {
  // 32 x 32, 4 bits: the left half red and opaque, the right half black with
  // the mask set (transparent).
  std::vector<unsigned char> image(sizeof(BITMAPINFOHEADER) + 16 * 4 + 16 * 32 + 4 * 32, 0);
  auto* h = reinterpret_cast<BITMAPINFOHEADER*>(image.data());
  h->biSize = sizeof(BITMAPINFOHEADER);
  h->biWidth = 32;
  h->biHeight = 64;
  h->biPlanes = 1;
  h->biBitCount = 4;
  unsigned char* table = image.data() + sizeof(BITMAPINFOHEADER);
  table[9 * 4 + 2] = 255;  // entry 9: red
  unsigned char* xorBits = table + 16 * 4;
  unsigned char* andBits = xorBits + 16 * 32;
  for (int row = 0; row < 32; ++row) {
    std::memset(xorBits + 16 * row, 0x99, 8);
    andBits[4 * row + 2] = 0xFF;
    andBits[4 * row + 3] = 0xFF;
  }
  w16::ResourceEntry entry{3 /* RT_ICON */, 300, image.data(), image.size()};
  for (int depth : {4, 8, 24}) {
    ScreenDc s(depth);
    w16::RegisterResourceTable(&entry, 1);
    s.Fill(RECT{0, 0, 64, 48}, kGrey);
    HICON icon = LoadIcon(reinterpret_cast<HINSTANCE>(1), MAKEINTRESOURCE(300));
    ASSERT_NE(icon, nullptr);
    ASSERT_TRUE(DrawIcon(s.dc, 4, 4, icon));
    EXPECT_EQ(CountColor(RECT{4, 4, 20, 36}, RGB(255, 0, 0)), 16 * 32) << depth;
    EXPECT_EQ(CountColor(RECT{20, 4, 36, 36}, kGrey), 16 * 32) << depth;
    EXPECT_EQ(Hex(ScreenPixel(3, 4)), Hex(kGrey)) << depth;
    w16::RegisterResourceTable(nullptr, 0);
  }
}

}  // namespace
