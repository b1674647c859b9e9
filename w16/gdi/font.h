// font.h - the fonts that stand in for the platform's: a scalable face
// found by fontconfig, rendered by FreeType to one bit a pixel (no grey
// edges, as the bitmap fonts of the time), with its metrics and its glyphs
// cached per size.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "w16/windows.h"

namespace w16 {
namespace gdi {

struct DcRecord;

struct Glyph {
  int advance = 0;            // pixels to the next character's origin
  int left = 0;               // ink's first column, from the origin
  int top = 0;                // ink's first row, above the baseline
  int width = 0, rows = 0;    // ink size in pixels
  std::vector<uint8_t> ink;   // rows * width bytes, 1 where the glyph is drawn
};

struct FontInstance {
  TEXTMETRIC metrics = {};        // as GetTextMetrics reports them
  bool underline = false;
  bool strikeOut = false;
  std::array<Glyph, 256> glyphs;  // by ANSI code, all made with the instance
};

// The font that stands in for LF (never null: without any face the glyphs
// are hollow boxes, so text still measures and shows). Instances are shared
// by every font object that asks for the same.
std::shared_ptr<FontInstance> InstanceFor(const LOGFONT& lf);

// The instance of the DC's selected font.
FontInstance& FontOf(const DcRecord& dc);

}  // namespace gdi
}  // namespace w16
