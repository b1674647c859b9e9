// text.h - drawing and measuring a run of ANSI text in a DC's font, shared
// by the text calls (text.cpp) and DrawText (drawtext.cpp).
#pragma once

#include "gdi/font.h"
#include "gdi/objects.h"

namespace w16 {
namespace gdi {

// The width in pixels of N characters of S.
int TextWidth(const FontInstance& font, const char* s, int n);

// Draws N characters of S with the top of their cells at logical (x, y), in
// the DC's text colour; in OPAQUE background mode the cells are filled
// with the background colour first. DX (may be null) gives each
// character's advance. With CLIP (logical) nothing is drawn outside it.
// Underlined and struck-out fonts get their lines.
void DrawTextRun(const DcRecord& dc, int x, int y, const char* s, int n, const int* dx,
                 const RECT* clip);

// A one-pixel underline below a cell at logical (x, y), WIDTH pixels long,
// in the text colour (the mnemonic underline of DrawText).
void DrawUnderline(const DcRecord& dc, int x, int y, int width, const RECT* clip);

}  // namespace gdi
}  // namespace w16
