// dib.cpp - device-independent bitmaps onto the screen: StretchDIBits and
// SetDIBitsToDevice.
//
// DIBs are bottom-up (the first row in memory is the bottom one) with 1, 4,
// 8 or 24 bits a pixel, uncompressed, as the platform's 3.x GDI takes them;
// a negative height, RLE compression or another bit count is refused (0).
// Source coordinates count rows from the bottom, as the platform's do.
// Scaling picks the nearest source pixel. The raster operation works on
// pixels at the screen's depth: colour-table colours first become pixels
// (nearest palette or static entry), then the operation combines the bits.
// With black at index 0 and white at all ones, black AND anything is black,
// white AND anything is unchanged, and black XOR anything is unchanged at
// every depth: the mask-and-invert trick that draws white artwork with a
// black shadow over any background holds at 4, 8 and 24 bits.
//
// The platform cannot know the size of the bits buffer either; it trusts the
// header, and so does this.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "gdi/objects.h"
#include "gdi/palette.h"
#include "gdi/raster.h"
#include "gdi/screen.h"
#include "w16/layer.h"

namespace w16 {
namespace gdi {
namespace {

constexpr LONG kMaxDibSide = 32767;

struct Dib {
  int width = 0, height = 0;    // pixels
  int bitCount = 0;             // 1, 4, 8 or 24
  size_t stride = 0;            // bytes a row, a multiple of 4
  const uint8_t* bits = nullptr;
  std::vector<uint32_t> table;  // colour-table entries as screen pixels
};

// Reads the header and colour table; false for what the platform's GDI of
// the time would not take.
bool ReadDib(const DcRecord& dc, const BITMAPINFO* bmi, const void* bits, UINT colorUse, Dib* dib) {
  if (bmi == nullptr || bits == nullptr) return false;
  const BITMAPINFOHEADER& h = bmi->bmiHeader;
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biPlanes != 1 || h.biCompression != BI_RGB)
    return false;
  if (h.biWidth <= 0 || h.biHeight <= 0 || h.biWidth > kMaxDibSide || h.biHeight > kMaxDibSide)
    return false;
  if (h.biBitCount != 1 && h.biBitCount != 4 && h.biBitCount != 8 && h.biBitCount != 24)
    return false;
  if (colorUse != DIB_RGB_COLORS && colorUse != DIB_PAL_COLORS) return false;
  dib->width = h.biWidth;
  dib->height = h.biHeight;
  dib->bitCount = h.biBitCount;
  dib->stride = ((static_cast<size_t>(h.biWidth) * h.biBitCount + 31) / 32) * 4;
  dib->bits = static_cast<const uint8_t*>(bits);
  if (h.biBitCount == 24) return true;
  size_t full = size_t{1} << h.biBitCount;
  size_t used = h.biClrUsed != 0 && h.biClrUsed < full ? h.biClrUsed : full;
  const uint8_t* colors = reinterpret_cast<const uint8_t*>(bmi) + h.biSize;
  dib->table.assign(full, 0);
  for (size_t i = 0; i < used; ++i) {
    if (colorUse == DIB_PAL_COLORS) {
      const uint16_t index = static_cast<uint16_t>(colors[2 * i] | (colors[2 * i + 1] << 8));
      dib->table[i] = PaletteEntryPixel(dc, index);
    } else {
      const RGBQUAD& q = reinterpret_cast<const RGBQUAD*>(colors)[i];
      dib->table[i] = DibColorPixel(dc, RGB(q.rgbRed, q.rgbGreen, q.rgbBlue));
    }
  }
  // Indexes past the colours given show the first colour.
  for (size_t i = used; i < full; ++i) dib->table[i] = dib->table[0];
  return true;
}

// Maps 24-bit colours to pixels, remembering the last one (images hold runs).
struct ColorMapper {
  const DcRecord& dc;
  COLORREF last = 0xFFFFFFFF;
  uint32_t lastPixel = 0;
  uint32_t Map(COLORREF rgb) {
    if (rgb != last) {
      last = rgb;
      lastPixel = DibColorPixel(dc, rgb);
    }
    return lastPixel;
  }
};

// The pixel at column X of buffer row ROW (0 the first row in memory).
uint32_t DibPixel(const Dib& dib, ColorMapper& mapper, int x, size_t row) {
  const uint8_t* line = dib.bits + row * dib.stride;
  switch (dib.bitCount) {
    case 1: return dib.table[(line[x >> 3] >> (7 - (x & 7))) & 1];
    case 4: return dib.table[(line[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F];
    case 8: return dib.table[line[x]];
    default: {
      const uint8_t* p = line + static_cast<size_t>(x) * 3;
      return mapper.Map(RGB(p[2], p[1], p[0]));
    }
  }
}

// The source column (or row) for each destination one: nearest-pixel
// scaling of SRC_COUNT onto DEST_COUNT, mirrored when asked.
std::vector<int> Scale(int destCount, int srcStart, int srcCount, bool mirror) {
  std::vector<int> map(static_cast<size_t>(destCount));
  for (int i = 0; i < destCount; ++i) {
    int offset = static_cast<int>((static_cast<int64_t>(2 * i + 1) * srcCount) / (2 * destCount));
    map[i] = srcStart + (mirror ? srcCount - 1 - offset : offset);
  }
  return map;
}

// Copies the DIB onto the screen rectangle DEST (logical, normalized):
// destination column i takes source column cols[i], destination row j the
// source row (from the bottom) rows[j]; source pixels outside the DIB, or
// outside the rows [firstRow, firstRow + rowCount) held in the buffer,
// leave the screen as it is.
void Blit(const DcRecord& dc, const Dib& dib, const RECT& dest, const std::vector<int>& cols,
          const std::vector<int>& rows, int firstRow, int rowCount, uint8_t rop) {
  Screen& s = TheScreen();
  uint32_t mask = PixelMask();
  uint32_t pattern = 0;
  if (RopUsesPattern(rop)) {
    GdiObject* brush = LookupNumber(dc.state.brush);
    if (brush != nullptr && !brush->nullBrush) pattern = ResolveColor(dc, brush->color);
  }
  ColorMapper mapper{dc};
  for (const RECT& a : ClipArea(dc, dest)) {
    for (int y = a.top; y < a.bottom; ++y) {
      int srcRow = rows[y - dest.top - dc.origin.y];
      if (srcRow < 0 || srcRow >= dib.height || srcRow < firstRow || srcRow >= firstRow + rowCount)
        continue;
      size_t bufferRow = static_cast<size_t>(srcRow - firstRow);
      uint32_t* row = &s.pixels[static_cast<size_t>(y) * s.width];
      for (int x = a.left; x < a.right; ++x) {
        int srcCol = cols[x - dest.left - dc.origin.x];
        if (srcCol < 0 || srcCol >= dib.width) continue;
        uint32_t src = DibPixel(dib, mapper, srcCol, bufferRow);
        row[x] = rop == 0xCC ? src : Rop3(rop, pattern, src, row[x], mask);
      }
    }
    MarkChanged(a);
  }
}

}  // namespace
}  // namespace gdi
}  // namespace w16

using namespace w16::gdi;

// StretchDIBits: the source rectangle (rows from the bottom of the DIB)
// scaled onto the destination; opposite signs of the two widths (or
// heights) mirror the picture. Gives the number of source scan lines, 0 for
// a bad DC, a DIB it does not take, or a zero size.
int WINAPI StretchDIBits(HDC hdc, int XDest, int YDest, int cxDest, int cyDest, int XSrc, int YSrc,
                         int cxSrc, int cySrc, const void FAR* lpvBits,
                         const BITMAPINFO FAR* lpbmi, UINT fuColorUse, DWORD fdwRop) {
  DcRecord* dc = LookupDc(hdc);
  Dib dib;
  if (dc == nullptr || cxDest == 0 || cyDest == 0 || cxSrc == 0 || cySrc == 0 ||
      !ReadDib(*dc, lpbmi, lpvBits, fuColorUse, &dib)) {
    W16_TRACE("gdi", "StretchDIBits(%#x) refused", NumberOf(hdc));
    return 0;
  }
  int dw = std::abs(cxDest), dh = std::abs(cyDest);
  int sw = std::abs(cxSrc), sh = std::abs(cySrc);
  RECT dest{std::min(XDest, XDest + cxDest), std::min(YDest, YDest + cyDest), 0, 0};
  dest.right = dest.left + dw;
  dest.bottom = dest.top + dh;
  int srcLeft = std::min(XSrc, XSrc + cxSrc);
  int srcBottom = std::min(YSrc, YSrc + cySrc);
  std::vector<int> cols = Scale(dw, srcLeft, sw, (cxDest < 0) != (cxSrc < 0));
  // The top destination row shows the top source row: mirrored counting
  // from the bottom unless the heights' signs differ.
  std::vector<int> rows = Scale(dh, srcBottom, sh, (cyDest < 0) == (cySrc < 0));
  W16_TRACE("gdi", "StretchDIBits(%#x, %d,%d %dx%d <- %d,%d %dx%d, %d bits, rop %#x)",
            NumberOf(hdc), XDest, YDest, cxDest, cyDest, XSrc, YSrc, cxSrc, cySrc, dib.bitCount,
            fdwRop);
  Blit(*dc, dib, dest, cols, rows, 0, dib.height, RopIndex(fdwRop));
  return sh;
}

// SetDIBitsToDevice: unscaled copy of the source rectangle whose lower-left
// corner is (XSrc, YSrc); the buffer holds only the scan lines uStartScan to
// uStartScan + cScanLines - 1 (counted from the bottom), and destination
// rows whose source line is not among them are left alone. Gives the number
// of scan lines given, 0 for a bad DC or DIB.
int WINAPI SetDIBitsToDevice(HDC hdc, int XDest, int YDest, int cx, int cy, int XSrc, int YSrc,
                             UINT uStartScan, UINT cScanLines, const void FAR* lpvBits,
                             const BITMAPINFO FAR* lpbmi, UINT fuColorUse) {
  DcRecord* dc = LookupDc(hdc);
  W16_TRACE("gdi", "SetDIBitsToDevice(%#x, %d,%d %dx%d <- %d,%d, lines %u+%u)", NumberOf(hdc),
            XDest, YDest, cx, cy, XSrc, YSrc, uStartScan, cScanLines);
  Dib dib;
  if (dc == nullptr || cx <= 0 || cy <= 0 || cScanLines == 0 ||
      !ReadDib(*dc, lpbmi, lpvBits, fuColorUse, &dib))
    return 0;
  RECT dest{XDest, YDest, XDest + cx, YDest + cy};
  std::vector<int> cols(static_cast<size_t>(cx)), rows(static_cast<size_t>(cy));
  for (int i = 0; i < cx; ++i) cols[i] = XSrc + i;
  for (int j = 0; j < cy; ++j) rows[j] = YSrc + cy - 1 - j;
  Blit(*dc, dib, dest, cols, rows, uStartScan, cScanLines, RopIndex(SRCCOPY));
  return cScanLines;
}
