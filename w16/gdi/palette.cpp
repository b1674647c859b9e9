// palette.cpp - colour resolution and palettes: SelectPalette,
// RealizePalette, GetNearestPaletteIndex, GetNearestColor, and the notice
// to the window system when realizing changed the system palette.
//
// Realization (depth 8 only; other depths have no system palette to fill):
// each logical entry takes, in order,
//  1. an entry in use that already holds its colour (statics first; not for
//     PC_RESERVED or PC_NOCOLLAPSE entries),
//  2. a free entry that happens to hold its colour (no change of colour),
//  3. the lowest free entry, which takes its colour,
//  4. when none is free, the nearest colour in use.
// A foreground realization first frees every non-static entry, as the
// platform gives the foreground palette first claim; a background one keeps
// what others hold. The result is the number of system entries whose colour
// changed, so realizing the same palette again gives 0.
#include <cstring>

#include "gdi/palette.h"
#include "gdi/screen.h"
#include "gdi/windowdc.h"
#include "w16/layer.h"

namespace w16 {
namespace gdi {
namespace {

struct PaletteState {
  PaletteChangedHandler handler = nullptr;  // the window system's, or none
};

PaletteState& State() {
  static PaletteState state;
  return state;
}

COLORREF EntryRgb(const PALETTEENTRY& e) { return RGB(e.peRed, e.peGreen, e.peBlue); }

const PaletteRecord* SelectedPalette(const DcRecord& dc, bool* isDefault) {
  GdiObject* o = LookupNumber(dc.state.palette);
  *isDefault = o == nullptr || o->stock;
  return o == nullptr ? nullptr : &o->palette;
}

// Nearest system entry in use (depth 8).
uint32_t NearestInUse(COLORREF rgb) {
  const Screen& s = TheScreen();
  int best = 0;
  int bestDistance = 0x7FFFFFFF;
  for (int i = 0; i < 256; ++i) {
    if (s.owner[i] == 0) continue;
    int d = ColorDistance(s.system[i], rgb);
    if (d < bestDistance) {
      best = i;
      bestDistance = d;
    }
  }
  return static_cast<uint32_t>(best);
}

int NearestEntry(const PaletteRecord& p, COLORREF rgb) {
  int best = 0;
  int bestDistance = 0x7FFFFFFF;
  for (size_t i = 0; i < p.entries.size(); ++i) {
    int d = ColorDistance(EntryRgb(p.entries[i]), rgb);
    if (d < bestDistance) {
      best = static_cast<int>(i);
      bestDistance = d;
      if (d == 0) break;
    }
  }
  return best;
}

// Realizes P (handle NUMBER) into the system palette; gives the number of
// system entries whose colour changed.
int Realize(uint32_t number, PaletteRecord& p, bool foreground) {
  Screen& s = TheScreen();
  if (foreground)
    for (int i = 0; i < 256; ++i)
      if (s.owner[i] != StaticOwner) s.owner[i] = 0;
  int changed = 0;
  p.mapping.assign(p.entries.size(), 0);
  for (size_t i = 0; i < p.entries.size(); ++i) {
    const PALETTEENTRY& e = p.entries[i];
    COLORREF rgb = EntryRgb(e);
    if (e.peFlags & PC_EXPLICIT) {
      p.mapping[i] = static_cast<uint8_t>(e.peRed);
      continue;
    }
    int found = -1;
    if ((e.peFlags & (PC_RESERVED | PC_NOCOLLAPSE)) == 0) {
      for (int j = 0; j < 256 && found < 0; ++j)
        if (s.owner[j] == StaticOwner && s.system[j] == rgb) found = j;
      for (int j = 0; j < 256 && found < 0; ++j)
        if (s.owner[j] != 0 && s.system[j] == rgb) found = j;
    }
    for (int j = 10; j < 246 && found < 0; ++j)
      if (s.owner[j] == 0 && s.system[j] == rgb) {
        found = j;
        s.owner[j] = number;
      }
    for (int j = 10; j < 246 && found < 0; ++j)
      if (s.owner[j] == 0) {
        found = j;
        s.owner[j] = number;
        s.system[j] = rgb;
        ++changed;
      }
    if (found < 0) found = static_cast<int>(NearestInUse(rgb));
    p.mapping[i] = static_cast<uint8_t>(found);
  }
  return changed;
}

}  // namespace

std::vector<PALETTEENTRY> DefaultPaletteEntries() {
  std::vector<PALETTEENTRY> entries(20);
  for (int i = 0; i < 20; ++i) {
    COLORREF c = StaticEntryColor(i);
    entries[i] = PALETTEENTRY{GetRValue(c), GetGValue(c), GetBValue(c), 0};
  }
  return entries;
}

uint32_t PaletteEntryPixel(const DcRecord& dc, int index) {
  bool isDefault = false;
  const PaletteRecord* p = SelectedPalette(dc, &isDefault);
  if (p == nullptr || p->entries.empty()) return NearestStaticPixel(0);
  if (index < 0 || static_cast<size_t>(index) >= p->entries.size()) index = 0;
  COLORREF rgb = EntryRgb(p->entries[index]);
  const Screen& s = TheScreen();
  if (s.depth != 8) return NearestStaticPixel(rgb);
  if (isDefault) return static_cast<uint32_t>(StaticIndex(index));
  if (p->mapping.size() == p->entries.size()) return p->mapping[index];
  return NearestInUse(rgb);
}

uint32_t ResolveColor(const DcRecord& dc, COLORREF color) {
  switch (color >> 24) {
    case 1:
      return PaletteEntryPixel(dc, static_cast<int>(color & 0xFFFF));
    case 2: {
      if (TheScreen().depth != 8) return NearestStaticPixel(color & 0xFFFFFF);
      bool isDefault = false;
      const PaletteRecord* p = SelectedPalette(dc, &isDefault);
      if (p == nullptr) return NearestStaticPixel(color & 0xFFFFFF);
      return PaletteEntryPixel(dc, NearestEntry(*p, color & 0xFFFFFF));
    }
    default:
      return NearestStaticPixel(color & 0xFFFFFF);
  }
}

uint32_t DibColorPixel(const DcRecord& dc, COLORREF rgb) {
  if (TheScreen().depth != 8) return NearestStaticPixel(rgb);
  bool isDefault = false;
  const PaletteRecord* p = SelectedPalette(dc, &isDefault);
  if (p == nullptr || isDefault) return NearestStaticPixel(rgb);
  return PaletteEntryPixel(dc, NearestEntry(*p, rgb));
}

void FreeRealizedEntries(uint32_t paletteNumber) {
  Screen& s = TheScreen();
  for (int i = 0; i < 256; ++i)
    if (s.owner[i] == paletteNumber) s.owner[i] = 0;
}

}  // namespace gdi

void SetPaletteChangedHandler(PaletteChangedHandler handler) { gdi::State().handler = handler; }

}  // namespace w16

using namespace w16::gdi;

// SelectPalette: gives the previous palette, or NULL for a bad DC or
// palette (nothing changes then). fPalBack chooses how the next
// RealizePalette treats it.
HPALETTE WINAPI SelectPalette(HDC hdc, HPALETTE hpal, BOOL fPalBack) {
  DcRecord* dc = LookupDc(hdc);
  GdiObject* pal = Lookup(hpal, ObjectKind::Palette);
  if (dc == nullptr || pal == nullptr || pal->deletePending) return nullptr;
  uint32_t previous = dc->state.palette;
  uint32_t number = NumberOf(hpal);
  Hold(number);
  dc->state.palette = number;
  dc->state.paletteBackground = fPalBack != FALSE;
  W16_TRACE("gdi", "SelectPalette(%#x, %#x, %s) = %#x", NumberOf(hdc), number,
            fPalBack ? "background" : "foreground", previous);
  HPALETTE result = HandleOf<HPALETTE>(previous);
  Release(previous);
  return result;
}

// RealizePalette: maps the DC's palette into the system palette (depth 8)
// and gives how many system entries changed colour; 0 at other depths, for
// the default palette, and for a bad DC. When entries changed, the screen
// shows its pixels in the new colours and the window system hears of it.
UINT WINAPI RealizePalette(HDC hdc) {
  DcRecord* dc = LookupDc(hdc);
  if (dc == nullptr) return 0;
  GdiObject* pal = LookupNumber(dc->state.palette);
  if (pal == nullptr || pal->stock || TheScreen().depth != 8) return 0;
  int changed = Realize(dc->state.palette, pal->palette, !dc->state.paletteBackground);
  W16_TRACE("gdi", "RealizePalette(%#x) palette %#x %s: %d changed", NumberOf(hdc),
            dc->state.palette, dc->state.paletteBackground ? "background" : "foreground",
            changed);
  if (changed > 0) {
    MarkAllChanged();
    if (State().handler != nullptr) State().handler(dc->hwnd);
  }
  return static_cast<UINT>(changed);
}

// GetNearestPaletteIndex: the first of the nearest entries; 0xFFFF (the
// 16-bit CLR_INVALID) for a bad handle.
UINT WINAPI GetNearestPaletteIndex(HPALETTE hpal, COLORREF clrref) {
  GdiObject* pal = Lookup(hpal, ObjectKind::Palette);
  if (pal == nullptr) return 0xFFFF;
  return static_cast<UINT>(NearestEntry(pal->palette, clrref & 0xFFFFFF));
}

// GetNearestColor: the colour the DC really draws for CLRREF; CLR_INVALID
// (0xFFFFFFFF) for a bad DC.
COLORREF WINAPI GetNearestColor(HDC hdc, COLORREF clrref) {
  DcRecord* dc = LookupDc(hdc);
  if (dc == nullptr) return 0xFFFFFFFF;
  return PixelToRgb(ResolveColor(*dc, clrref));
}
