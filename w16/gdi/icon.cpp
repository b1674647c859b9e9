// icon.cpp - DrawIcon: the program's icons from its resources (through
// w16::IconImage) and the platform's own message-box icons, drawn here.
//
// A resource icon is a DIB twice as high as the icon: its colour (XOR) image
// and then its one-bit AND mask. Each pixel becomes (screen AND mask) XOR
// colour on pixels of the screen's depth, so mask 1 with colour black leaves
// the screen showing through, as on the platform.
//
// The platform's icons (LoadIcon(NULL, IDI_...) gives the IDI number as the
// handle) are 32 x 32 pictures made here: IDI_HAND a red stop circle with a
// white cross, IDI_EXCLAMATION a yellow circle with a black "!",
// IDI_QUESTION a white circle with a blue "?", IDI_ASTERISK a blue circle
// with a white "i", IDI_APPLICATION a small white window with a blue title.
#include <cmath>
#include <cstring>
#include <map>
#include <memory>

#include "gdi/font.h"
#include "gdi/objects.h"
#include "gdi/palette.h"
#include "gdi/raster.h"
#include "gdi/screen.h"
#include "w16/layer.h"

namespace w16 {
namespace gdi {
namespace {

constexpr int kIconSize = 32;
constexpr COLORREF kClear = 0xFFFFFFFF;  // a pixel the screen shows through

using Picture = std::array<COLORREF, kIconSize * kIconSize>;

void Disc(Picture& p, COLORREF fill) {
  for (int y = 0; y < kIconSize; ++y)
    for (int x = 0; x < kIconSize; ++x) {
      double d = std::hypot(x - 15.5, y - 15.5);
      if (d <= 14.2)
        p[y * kIconSize + x] = fill;
      else if (d <= 15.5)
        p[y * kIconSize + x] = RGB(0, 0, 0);
    }
}

// Puts the ink of character C of a bold 22-pixel sans face in the middle.
void Symbol(Picture& p, char c, COLORREF color) {
  LOGFONT lf = {};
  lf.lfHeight = -22;
  lf.lfWeight = FW_BOLD;
  std::strcpy(lf.lfFaceName, "Arial");
  std::shared_ptr<FontInstance> font = InstanceFor(lf);
  const Glyph& g = font->glyphs[static_cast<unsigned char>(c)];
  int left = (kIconSize - g.width) / 2;
  int top = (kIconSize - g.rows) / 2;
  for (int y = 0; y < g.rows; ++y)
    for (int x = 0; x < g.width; ++x) {
      int px = left + x, py = top + y;
      if (g.ink[static_cast<size_t>(y) * g.width + x] && px >= 0 && py >= 0 && px < kIconSize &&
          py < kIconSize)
        p[py * kIconSize + px] = color;
    }
}

// A white cross of two strokes 3 pixels wide.
void Cross(Picture& p) {
  for (int i = 9; i <= 22; ++i)
    for (int w = -1; w <= 1; ++w) {
      p[i * kIconSize + i + w] = RGB(255, 255, 255);
      p[i * kIconSize + (31 - i) + w] = RGB(255, 255, 255);
    }
}

void Window(Picture& p) {
  for (int y = 4; y < 28; ++y)
    for (int x = 2; x < 30; ++x) {
      bool edge = y == 4 || y == 27 || x == 2 || x == 29 || y == 10;
      p[y * kIconSize + x] = edge ? RGB(0, 0, 0) : y < 10 ? RGB(0, 0, 128) : RGB(255, 255, 255);
    }
}

const Picture* PlatformIcon(uintptr_t id) {
  static std::map<uintptr_t, Picture> made;
  auto it = made.find(id);
  if (it != made.end()) return &it->second;
  Picture p;
  p.fill(kClear);
  switch (id) {
    case 32513:  // IDI_HAND
      Disc(p, RGB(255, 0, 0));
      Cross(p);
      break;
    case 32515:  // IDI_EXCLAMATION
      Disc(p, RGB(255, 255, 0));
      Symbol(p, '!', RGB(0, 0, 0));
      break;
    case 32514:  // IDI_QUESTION
      Disc(p, RGB(255, 255, 255));
      Symbol(p, '?', RGB(0, 0, 255));
      break;
    case 32516:  // IDI_ASTERISK
      Disc(p, RGB(0, 0, 255));
      Symbol(p, 'i', RGB(255, 255, 255));
      break;
    case 32512:  // IDI_APPLICATION
      Window(p);
      break;
    default:
      return nullptr;
  }
  return &made.emplace(id, p).first->second;
}

void DrawPicture(const DcRecord& dc, int x, int y, const Picture& p) {
  std::vector<RECT> clip = ClipRects(dc);
  for (int py = 0; py < kIconSize; ++py)
    for (int px = 0; px < kIconSize; ++px) {
      COLORREF c = p[py * kIconSize + px];
      if (c != kClear)
        PlotPixel(clip, x + px + dc.origin.x, y + py + dc.origin.y, ResolveColor(dc, c));
    }
}

// Draws a resource icon image; false when its header is not one we take.
bool DrawImage(const DcRecord& dc, int x, int y, const BITMAPINFOHEADER* h) {
  if (h->biSize < sizeof(BITMAPINFOHEADER) || h->biWidth <= 0 || h->biWidth > 256 ||
      h->biHeight <= 0 || h->biHeight > 512 || h->biCompression != BI_RGB)
    return false;
  int bits = h->biBitCount;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24) return false;
  int w = h->biWidth, ih = h->biHeight / 2;
  size_t colors = bits == 24 ? 0 : (h->biClrUsed != 0 && h->biClrUsed < (1u << bits)
                                        ? h->biClrUsed
                                        : (1u << bits));
  const uint8_t* table = reinterpret_cast<const uint8_t*>(h) + h->biSize;
  const uint8_t* xorBits = table + colors * 4;
  size_t xorStride = ((static_cast<size_t>(w) * bits + 31) / 32) * 4;
  size_t andStride = ((static_cast<size_t>(w) + 31) / 32) * 4;
  const uint8_t* andBits = xorBits + xorStride * ih;
  std::vector<uint32_t> pixels(colors);
  for (size_t i = 0; i < colors; ++i)
    pixels[i] = DibColorPixel(dc, RGB(table[4 * i + 2], table[4 * i + 1], table[4 * i]));
  Screen& s = TheScreen();
  uint32_t mask = PixelMask();
  std::vector<RECT> clip = ClipRects(dc);
  for (int row = 0; row < ih; ++row) {
    int sy = y + dc.origin.y + (ih - 1 - row);  // bottom-up
    const uint8_t* xr = xorBits + xorStride * row;
    const uint8_t* ar = andBits + andStride * row;
    for (int col = 0; col < w; ++col) {
      int sx = x + dc.origin.x + col;
      if (!InClip(clip, sx, sy)) continue;
      uint32_t colour;
      switch (bits) {
        case 1: colour = pixels[((xr[col >> 3] >> (7 - (col & 7))) & 1) % colors]; break;
        case 4: colour = pixels[((xr[col >> 1] >> ((col & 1) ? 0 : 4)) & 0x0F) % colors]; break;
        case 8: colour = pixels[xr[col] % colors]; break;
        default: {
          const uint8_t* p = xr + static_cast<size_t>(col) * 3;
          colour = DibColorPixel(dc, RGB(p[2], p[1], p[0]));
        }
      }
      uint32_t andPixel = ((ar[col >> 3] >> (7 - (col & 7))) & 1) ? mask : 0;
      uint32_t& dst = s.pixels[static_cast<size_t>(sy) * s.width + sx];
      dst = ((dst & andPixel) ^ colour) & mask;
    }
  }
  MarkChanged(RECT{x + dc.origin.x, y + dc.origin.y, x + dc.origin.x + w, y + dc.origin.y + ih});
  return true;
}

}  // namespace
}  // namespace gdi
}  // namespace w16

using namespace w16::gdi;

// DrawIcon: the icon with its top-left corner at (x, y); FALSE for a bad DC
// or an icon that is neither a resource icon nor one of the platform's.
BOOL WINAPI DrawIcon(HDC hdc, int x, int y, HICON hicon) {
  DcRecord* dc = LookupDc(hdc);
  W16_TRACE("gdi", "DrawIcon(%#x, %d, %d, %p)", NumberOf(hdc), x, y, static_cast<void*>(hicon));
  if (dc == nullptr || hicon == nullptr) return FALSE;
  if (const BITMAPINFOHEADER* image = w16::IconImage(hicon)) return DrawImage(*dc, x, y, image);
  const Picture* picture = PlatformIcon(reinterpret_cast<uintptr_t>(hicon));
  if (picture == nullptr) return FALSE;
  DrawPicture(*dc, x, y, *picture);
  return TRUE;
}
