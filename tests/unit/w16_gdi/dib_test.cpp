// dib_test.cpp - StretchDIBits and SetDIBitsToDevice: orientation, colour
// tables, scaling, raster operations at every depth, refused headers.
#include <cstring>
#include <vector>

#include "gdi_fixture.h"

namespace {

using gditest::Hex;
using gditest::kBlack;
using gditest::kWhite;
using gditest::ScreenDc;
using w16::ScreenPixel;

// A packed DIB: header, colour table, bits, built row by row from the top
// (the bits are stored bottom-up, as a DIB stores them).
struct Dib {
  // The accessors below cast into this buffer, so a pointer they returned must not be kept across
  // a resize of the vector.
  std::vector<unsigned char> info;  // header and colour table
  std::vector<unsigned char> bits;

  const BITMAPINFO* bmi() const { return reinterpret_cast<const BITMAPINFO*>(info.data()); }
  BITMAPINFOHEADER* header() { return reinterpret_cast<BITMAPINFOHEADER*>(info.data()); }
};

// DIB rows are padded to a multiple of four bytes. Three pixels of 24 bits are 72 bits: (72 + 31)
// / 32 = 3 double words, so 12 bytes for 9 bytes of colour.
size_t Stride(int width, int bitCount) { return ((width * bitCount + 31) / 32) * 4; }

// Every pixel starts as 0, which is the first table colour or, at 24 bits, black. Tests therefore
// set just the pixels they care about.
Dib MakeDib(int width, int height, int bitCount, const std::vector<COLORREF>& table) {
  Dib d;
  d.info.assign(sizeof(BITMAPINFOHEADER) + table.size() * 4, 0);
  BITMAPINFOHEADER* h = d.header();
  h->biSize = sizeof(BITMAPINFOHEADER);
  h->biWidth = width;
  h->biHeight = height;
  h->biPlanes = 1;
  h->biBitCount = static_cast<WORD>(bitCount);
  h->biCompression = BI_RGB;
  // A biClrUsed of 0 means a full table, so the count is written when the table is shorter. Two
  // colours at 1 bit leave it 0, while eight colours at 4 bits store 8. An empty table at 8 bits
  // also leaves 0, which a caller with its own table has to replace.
  if (bitCount <= 8 && table.size() < (size_t{1} << bitCount))
    h->biClrUsed = static_cast<DWORD>(table.size());
  for (size_t i = 0; i < table.size(); ++i) {
    unsigned char* q = &d.info[sizeof(BITMAPINFOHEADER) + 4 * i];
    // Table entries are stored blue first, the reverse of a COLORREF; the fourth byte stays 0 from
    // the assign above.
    q[0] = GetBValue(table[i]);
    q[1] = GetGValue(table[i]);
    q[2] = GetRValue(table[i]);
  }
  d.bits.assign(Stride(width, bitCount) * height, 0);
  return d;
}

// Sets pixel (x, y), y counted from the top, to VALUE (an index, or an RGB
// colour for 24 bits).
void Put(Dib& d, int x, int y, uint32_t value) {
  const BITMAPINFOHEADER* h = &d.bmi()->bmiHeader;
  int bitCount = h->biBitCount;
  // Turns the top-down y into a bottom-up row. In a picture of height 2, y = 1 is at offset 0 and
  // y = 0 one stride further.
  unsigned char* row = &d.bits[Stride(h->biWidth, bitCount) * (h->biHeight - 1 - y)];
  switch (bitCount) {
    case 1:
      // The leftmost pixel is the highest bit of its byte: x = 10 goes to byte 1 with the mask
      // 0x80 >> 2 = 0x20.
      if (value) row[x / 8] |= 0x80 >> (x % 8);
      else row[x / 8] &= ~(0x80 >> (x % 8));
      break;
    case 4:
      // Even x uses the high half of the byte and odd x the low half. The other half is kept, and
      // the value has to stay below 16 or it would spill into the neighbour.
      row[x / 2] = (x % 2) ? (row[x / 2] & 0xF0) | value : (row[x / 2] & 0x0F) | (value << 4);
      break;
    case 8: row[x] = static_cast<unsigned char>(value); break;
    default:
      row[3 * x] = GetBValue(value);
      row[3 * x + 1] = GetGValue(value);
      row[3 * x + 2] = GetRValue(value);
  }
}

// Draws the whole picture unscaled and returns what StretchDIBits returns. Other bits may be
// passed in place of the picture's own, but they must have the same size and stride, since the
// header of d describes them.
int Blit(const ScreenDc& s, int x, int y, const Dib& d, DWORD rop, const void* bits = nullptr) {
  const BITMAPINFOHEADER& h = d.bmi()->bmiHeader;
  return StretchDIBits(s.dc, x, y, h.biWidth, h.biHeight, 0, 0, h.biWidth, h.biHeight,
                       bits != nullptr ? bits : d.bits.data(), d.bmi(), DIB_RGB_COLORS, rop);
}

TEST(Dib, BottomUpRowsLandTopDown) {
  ScreenDc s;
  Dib d = MakeDib(2, 2, 24, {});
  Put(d, 0, 0, RGB(0, 0, 255));
  Put(d, 1, 0, kWhite);
  Put(d, 0, 1, RGB(255, 0, 0));
  Put(d, 1, 1, RGB(0, 255, 0));
  // The result is the number of scan lines, here the height of 2.
  EXPECT_EQ(Blit(s, 3, 4, d, SRCCOPY), 2);
  EXPECT_EQ(Hex(ScreenPixel(3, 4)), Hex(RGB(0, 0, 255)));
  EXPECT_EQ(Hex(ScreenPixel(4, 4)), Hex(kWhite));
  EXPECT_EQ(Hex(ScreenPixel(3, 5)), Hex(RGB(255, 0, 0)));
  EXPECT_EQ(Hex(ScreenPixel(4, 5)), Hex(RGB(0, 255, 0)));
  EXPECT_EQ(Hex(ScreenPixel(5, 4)), Hex(kBlack));
  // The first row in memory really is the bottom one.
  EXPECT_EQ(d.bits[2], 255) << "red of the bottom-left pixel";
}

// Just the middle one of three rows is filled. Row 0 must stay at the first table colour, which
// shows that the row step is right for each bit depth. With 1 bit the pixels alternate between two
// colours; the other depths run through eight.
TEST(Dib, ColourTablesOfOneFourAndEightBits) {
  const std::vector<COLORREF> table = {RGB(0, 0, 0),     RGB(255, 0, 0), RGB(0, 255, 0),
                                       RGB(0, 0, 255),   RGB(255, 255, 0), RGB(0, 255, 255),
                                       RGB(255, 0, 255), kWhite};
  for (int bits : {1, 4, 8}) {
    ScreenDc s;
    int colours = bits == 1 ? 2 : 8;
    Dib d = MakeDib(8, 3, bits, std::vector<COLORREF>(table.begin(), table.begin() + colours));
    for (int x = 0; x < 8; ++x) Put(d, x, 1, static_cast<uint32_t>(x % colours));
    Blit(s, 0, 0, d, SRCCOPY);
    for (int x = 0; x < 8; ++x) {
      EXPECT_EQ(Hex(ScreenPixel(x, 1)), Hex(table[x % colours])) << bits << " bits, x " << x;
      EXPECT_EQ(Hex(ScreenPixel(x, 0)), Hex(table[0])) << bits << " bits, x " << x;
    }
  }
}

TEST(Dib, ColoursUsedShortensTheTable) {
  ScreenDc s;
  Dib d = MakeDib(2, 1, 8, {RGB(255, 0, 0), RGB(0, 255, 0)});
  d.header()->biClrUsed = 2;
  Put(d, 0, 0, 1);
  // The index fits a byte but lies beyond the two table entries, so a lookup without a bound would
  // read past the table.
  Put(d, 1, 0, 200);  // past the colours given: the first colour
  Blit(s, 0, 0, d, SRCCOPY);
  EXPECT_EQ(Hex(ScreenPixel(0, 0)), Hex(RGB(0, 255, 0)));
  EXPECT_EQ(Hex(ScreenPixel(1, 0)), Hex(RGB(255, 0, 0)));
}

TEST(Dib, PaletteColoursIndexTheSelectedPalette) {
  ScreenDc s;
  Dib d = MakeDib(2, 1, 8, {});
  // With DIB_PAL_COLORS the table holds 16-bit palette indexes instead of four-byte colours, so
  // two entries take 4 bytes. The resize may move the buffer, which is why header() is called
  // again afterwards.
  d.info.resize(sizeof(BITMAPINFOHEADER) + 4);
  WORD indexes[2] = {13, 19};  // entries of the default palette: static colours
  std::memcpy(&d.info[sizeof(BITMAPINFOHEADER)], indexes, sizeof indexes);
  d.header()->biClrUsed = 2;
  Put(d, 0, 0, 0);
  Put(d, 1, 0, 1);
  ASSERT_EQ(StretchDIBits(s.dc, 0, 0, 2, 1, 0, 0, 2, 1, d.bits.data(), d.bmi(), DIB_PAL_COLORS,
                          SRCCOPY),
            1);
  EXPECT_EQ(Hex(ScreenPixel(0, 0)), Hex(RGB(255, 0, 0)));
  EXPECT_EQ(Hex(ScreenPixel(1, 0)), Hex(kWhite));
}

TEST(Dib, ScalingAndSourceRectangles) {
  ScreenDc s;
  Dib d = MakeDib(2, 2, 24, {});
  Put(d, 0, 0, RGB(255, 0, 0));
  Put(d, 1, 0, RGB(0, 255, 0));
  Put(d, 0, 1, RGB(0, 0, 255));
  Put(d, 1, 1, kWhite);
  // Twice the size: each source pixel becomes a 2 x 2 block.
  StretchDIBits(s.dc, 10, 10, 4, 4, 0, 0, 2, 2, d.bits.data(), d.bmi(), DIB_RGB_COLORS, SRCCOPY);
  // The first six points are corners inside the 4 by 4 result. The last two lie just right of it
  // and just below it, and must stay black.
  const struct {
    int x, y;
    COLORREF c;
  } big[] = {{10, 10, RGB(255, 0, 0)}, {11, 11, RGB(255, 0, 0)}, {12, 10, RGB(0, 255, 0)},
             {13, 11, RGB(0, 255, 0)}, {10, 12, RGB(0, 0, 255)}, {13, 13, kWhite},
             {14, 10, kBlack},         {10, 14, kBlack}};
  for (size_t i = 0; i < sizeof big / sizeof big[0]; ++i)
    EXPECT_EQ(Hex(ScreenPixel(big[i].x, big[i].y)), Hex(big[i].c)) << "scaled row " << i;
  // A source rectangle counts its rows from the bottom: (0, 1) 2 x 1 is the
  // top row of the picture.
  StretchDIBits(s.dc, 0, 0, 2, 1, 0, 1, 2, 1, d.bits.data(), d.bmi(), DIB_RGB_COLORS, SRCCOPY);
  EXPECT_EQ(Hex(ScreenPixel(0, 0)), Hex(RGB(255, 0, 0)));
  EXPECT_EQ(Hex(ScreenPixel(1, 0)), Hex(RGB(0, 255, 0)));
  EXPECT_EQ(Hex(ScreenPixel(0, 1)), Hex(kBlack));
  // A negative destination width mirrors the picture left of XDest.
  Dib strip = MakeDib(4, 1, 24, {});
  const COLORREF order[4] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), kWhite};
  for (int x = 0; x < 4; ++x) Put(strip, x, 0, order[x]);
  // The mirrored strip covers x 46 to 49, so XDest itself is not painted. Source pixel 0 lands at
  // 49 and pixel 3 at 46, hence order[3 - x] below.
  StretchDIBits(s.dc, 50, 20, -4, 1, 0, 0, 4, 1, strip.bits.data(), strip.bmi(), DIB_RGB_COLORS,
                SRCCOPY);
  for (int x = 0; x < 4; ++x)
    EXPECT_EQ(Hex(ScreenPixel(46 + x, 20)), Hex(order[3 - x])) << "mirrored x " << x;
  EXPECT_EQ(Hex(ScreenPixel(50, 20)), Hex(kBlack));
  // Shrinking to one pixel picks one source pixel, not a blend.
  StretchDIBits(s.dc, 30, 0, 1, 1, 0, 0, 2, 2, d.bits.data(), d.bmi(), DIB_RGB_COLORS, SRCCOPY);
  // Which of the four source pixels is chosen is left open; the check rules out any mixed colour.
  COLORREF one = ScreenPixel(30, 0);
  EXPECT_TRUE(one == RGB(255, 0, 0) || one == RGB(0, 255, 0) || one == RGB(0, 0, 255) ||
              one == kWhite)
      << Hex(one);
}

// The backdrop's artwork: mask (the inverted bits) SRCAND at (0, 0) and at
// (4, 4), then the bits SRCINVERT at (0, 0), over a background.
void ExpectArtworkOver(int depth, COLORREF background) {
  ScreenDc s(depth);
  s.Fill(RECT{0, 0, 64, 48}, background);
  // Expected values use the colour the screen really shows, since a lower depth may replace the
  // one asked for.
  COLORREF shown = ScreenPixel(0, 0);
  const int w = 20, h = 10;
  Dib art = MakeDib(w, h, 1, {kBlack, kWhite});
  // A 10 by 3 block and a single dot at (15, 8). The dot lies inside the block's shadow, which
  // covers x 6 to 15 and y 6 to 8, so the overlap of artwork and shadow is tested too.
  auto set = [](int x, int y) { return (x >= 2 && x < 12 && y >= 2 && y < 5) || (x == 15 && y == 8); };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) Put(art, x, y, set(x, y) ? 1 : 0);
  std::vector<unsigned char> mask(art.bits);
  // The 12 padding bits of each 20-pixel row are inverted too, but they lie beyond the width that
  // is drawn.
  for (unsigned char& b : mask) b = static_cast<unsigned char>(~b);
  // The inverted bits are black where the artwork is set, so the AND punches black holes and
  // leaves the rest alone. The second AND cuts the shadow, and the XOR then turns the first holes
  // white. XOR over an uncleared background would give its inverse instead, so both masks have to
  // come before it.
  Blit(s, 0, 0, art, SRCAND, mask.data());
  Blit(s, 4, 4, art, SRCAND, mask.data());
  Blit(s, 0, 0, art, SRCINVERT);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 30; ++x) {
      // The artwork is tested first because it wins over its shadow: at (15, 8) both are set and
      // white is expected.
      bool inArt = x < w && y < h && set(x, y);
      bool inShadow = x >= 4 && y >= 4 && x - 4 < w && y - 4 < h && set(x - 4, y - 4);
      COLORREF expected = inArt ? kWhite : inShadow ? kBlack : shown;
      ASSERT_EQ(Hex(ScreenPixel(x, y)), Hex(expected))
          << "depth " << depth << " at " << x << "," << y;
    }
}

TEST(Dib, ArtworkWithShadowAtEveryDepth) {
  ExpectArtworkOver(24, RGB(0, 0, 200));
  ExpectArtworkOver(24, RGB(90, 40, 7));
  ExpectArtworkOver(8, RGB(0, 0, 128));
  ExpectArtworkOver(8, RGB(192, 192, 192));
  ExpectArtworkOver(4, RGB(0, 0, 128));
  ExpectArtworkOver(4, RGB(255, 255, 0));
}

TEST(Dib, RasterOperationsOnColours) {
  ScreenDc s;
  Dib d = MakeDib(1, 1, 24, {});
  Put(d, 0, 0, RGB(0xF0, 0x0F, 0x55));
  // Taking the red channel, F0 over CC: AND gives C0, XOR 3C and OR FC. SRCERASE keeps the source
  // where the destination is clear, F0 & 33 = 30, and MERGEPAINT joins the inverted source with
  // the destination, 0F | CC = CF.
  const struct {
    DWORD rop;
    COLORREF result;  // over RGB(0xCC, 0xCC, 0xCC)
  } cases[] = {
      {SRCCOPY, RGB(0xF0, 0x0F, 0x55)},    {SRCAND, RGB(0xC0, 0x0C, 0x44)},
      {SRCINVERT, RGB(0x3C, 0xC3, 0x99)},  {SRCPAINT, RGB(0xFC, 0xCF, 0xDD)},
      {NOTSRCCOPY, RGB(0x0F, 0xF0, 0xAA)}, {SRCERASE, RGB(0x30, 0x03, 0x11)},
      {0x00BB0226 /* MERGEPAINT */, RGB(0xCF, 0xFC, 0xEE)},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    // The background is painted again for each row, because the previous operation has changed the
    // pixel.
    s.Fill(RECT{0, 0, 1, 1}, RGB(0xCC, 0xCC, 0xCC));
    Blit(s, 0, 0, d, cases[i].rop);
    EXPECT_EQ(Hex(ScreenPixel(0, 0)), Hex(cases[i].result)) << "row " << i;
  }
}

TEST(Dib, SetDIBitsToDeviceInBands) {
  ScreenDc s;
  Dib d = MakeDib(3, 4, 24, {});
  const COLORREF rows[4] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), kWhite};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 3; ++x) Put(d, x, y, rows[y]);
  size_t stride = Stride(3, 24);
  // The bottom two scan lines (numbers 0 and 1), then the top two.
  EXPECT_EQ(SetDIBitsToDevice(s.dc, 5, 5, 3, 4, 0, 0, 0, 2, d.bits.data(), d.bmi(),
                              DIB_RGB_COLORS),
            2);
  EXPECT_EQ(Hex(ScreenPixel(5, 8)), Hex(kWhite));
  EXPECT_EQ(Hex(ScreenPixel(5, 7)), Hex(RGB(0, 0, 255)));
  EXPECT_EQ(Hex(ScreenPixel(5, 6)), Hex(kBlack)) << "not in the first band";
  // The destination rectangle stays that of the whole picture. The starting line and the bits
  // pointer are what move on, here by two strides of 12 bytes.
  EXPECT_EQ(SetDIBitsToDevice(s.dc, 5, 5, 3, 4, 0, 0, 2, 2, d.bits.data() + 2 * stride, d.bmi(),
                              DIB_RGB_COLORS),
            2);
  for (int y = 0; y < 4; ++y)
    EXPECT_EQ(Hex(ScreenPixel(7, 5 + y)), Hex(rows[y])) << "row " << y;
}

TEST(Dib, HeadersTheSystemDoesNotTakeDrawNothing) {
  // Each row takes a valid header and breaks one field, so a refusal can be traced to that field.
  // The lambdas capture nothing, which lets them be stored as plain function pointers. The huge
  // width needs 2^30 * 24 bits for one row, more than 32-bit arithmetic can hold.
  const struct {
    const char* what;
    void (*spoil)(BITMAPINFOHEADER*);
  } cases[] = {
      {"16 bits", [](BITMAPINFOHEADER* h) { h->biBitCount = 16; }},
      {"RLE", [](BITMAPINFOHEADER* h) { h->biCompression = 1; }},
      {"top-down", [](BITMAPINFOHEADER* h) { h->biHeight = -h->biHeight; }},
      {"core header", [](BITMAPINFOHEADER* h) { h->biSize = 12; }},
      {"no width", [](BITMAPINFOHEADER* h) { h->biWidth = 0; }},
      {"two planes", [](BITMAPINFOHEADER* h) { h->biPlanes = 2; }},
      {"huge", [](BITMAPINFOHEADER* h) { h->biWidth = 1 << 30; }},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    ScreenDc s;
    Dib d = MakeDib(4, 4, 24, {});
    // White bits make any pixel that is drawn in spite of the refusal stand out on the black
    // screen.
    for (unsigned char& b : d.bits) b = 0xFF;
    cases[i].spoil(d.header());
    EXPECT_EQ(StretchDIBits(s.dc, 0, 0, 4, 4, 0, 0, 4, 4, d.bits.data(), d.bmi(), DIB_RGB_COLORS,
                            SRCCOPY),
              0)
        << cases[i].what;
    EXPECT_EQ(SetDIBitsToDevice(s.dc, 0, 0, 4, 4, 0, 0, 0, 4, d.bits.data(), d.bmi(),
                                DIB_RGB_COLORS),
              0)
        << cases[i].what;
    EXPECT_EQ(gditest::CountColor(RECT{0, 0, 64, 48}, kBlack), 64 * 48) << cases[i].what;
  }
  ScreenDc s;
  Dib d = MakeDib(4, 4, 24, {});
  // The header is valid in these two calls. The first lacks bits, and the second passes 7, which
  // is neither DIB_RGB_COLORS nor DIB_PAL_COLORS.
  EXPECT_EQ(StretchDIBits(s.dc, 0, 0, 4, 4, 0, 0, 4, 4, nullptr, d.bmi(), DIB_RGB_COLORS, SRCCOPY), 0);
  EXPECT_EQ(StretchDIBits(s.dc, 0, 0, 4, 4, 0, 0, 4, 4, d.bits.data(), d.bmi(), 7, SRCCOPY), 0);
}

}  // namespace
