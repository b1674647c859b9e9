// objects.h - GDI's object table: pens, brushes, fonts, palettes and device
// contexts behind small-number handles, and the drawing state of a DC.
//
// Handles are numbers from 0x40 up in one table, as GDI's local heap gave
// them; values below 0x40 are never objects (a class brush of COLOR_x + 1
// can be told apart). The stock objects are made at first use and live
// until the process ends; a reset deletes everything else.
//
// Lifetime rule (the platform's): DeleteObject of an object that a DC (or a
// state saved with SaveDC) still holds succeeds, but the object stays usable
// until the last holder lets go of it; then it is freed.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "w16/windows.h"

namespace w16 {
namespace gdi {

struct FontInstance;

enum class ObjectKind { Pen, Brush, Font, Palette, Dc };

// What SaveDC keeps and RestoreDC gives back.
struct DcState {
  uint32_t pen = 0, brush = 0, font = 0, palette = 0;  // handle numbers, always valid
  bool paletteBackground = false;   // selected with fForceBackground
  COLORREF textColor = RGB(0, 0, 0);
  COLORREF bkColor = RGB(255, 255, 255);
  int bkMode = OPAQUE;              // OPAQUE or TRANSPARENT
  POINT position = {0, 0};          // current position, logical
  bool hasClip = false;             // IntersectClipRect was called
  RECT clip = {0, 0, 0, 0};         // logical; may be empty (nothing drawn)
};

struct DcRecord {
  HWND hwnd = nullptr;              // the window it draws in; NULL the screen
  POINT origin = {0, 0};            // screen position of logical (0, 0)
  std::vector<RECT> visible;        // screen rectangles it may draw in
  DcState state;
  std::vector<DcState> saved;       // SaveDC levels, oldest first
};

struct PaletteRecord {
  std::vector<PALETTEENTRY> entries;  // 1..256 entries
  // Depth 8: system index of each entry after the last realization; empty
  // until realized (then each entry takes its nearest system colour).
  std::vector<uint8_t> mapping;
};

struct GdiObject {
  ObjectKind kind = ObjectKind::Pen;
  bool stock = false;
  int holders = 0;                  // DC states (live or saved) that hold it
  bool deletePending = false;       // DeleteObject came while held
  // Pen: style PS_SOLID or PS_NULL, width in pixels (0 and 1 are one pixel).
  int penStyle = PS_SOLID;
  int penWidth = 0;
  // Pen and brush colour, resolved at each use; a null brush draws nothing.
  COLORREF color = 0;
  bool nullBrush = false;
  // Font: what was asked for, and what stands in for it.
  LOGFONT logFont = {};
  std::shared_ptr<FontInstance> font;
  PaletteRecord palette;
  std::unique_ptr<DcRecord> dc;
};

// The object HANDLE names when it is of KIND; null otherwise.
GdiObject* Lookup(const void* handle, ObjectKind kind);
GdiObject* LookupNumber(uint32_t number);
DcRecord* LookupDc(HDC hdc);

// Adds an object; gives its handle number, or 0 when the table is full.
uint32_t AddObject(GdiObject object);

// Handle numbers of the stock objects (made at first use).
uint32_t StockNumber(int which);

// Holding: a DC state takes or lets go of an object. Letting go of the last
// hold of a deleted object frees it.
void Hold(uint32_t number);
void Release(uint32_t number);

// Removes a DC record from the table (its state must be released first).
void RemoveDc(HDC hdc);

template <typename H>
H HandleOf(uint32_t number) {
  return reinterpret_cast<H>(static_cast<uintptr_t>(number));
}
inline uint32_t NumberOf(const void* handle) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(handle));
}

}  // namespace gdi
}  // namespace w16
