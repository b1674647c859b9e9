// palette.h - colours as a DC draws them: a COLORREF (plain RGB,
// PALETTEINDEX or PALETTERGB) becomes a pixel of the screen's depth through
// the DC's selected palette; the system palette's entries that realized
// palettes hold.
#pragma once

#include <cstdint>
#include <vector>

#include "gdi/objects.h"

namespace w16 {
namespace gdi {

// The 20 static colours as the entries of DEFAULT_PALETTE.
std::vector<PALETTEENTRY> DefaultPaletteEntries();

// The pixel that COLOR gives in DC:
//  plain RGB: the nearest static colour (depth 8), VGA colour (depth 4), or
//    the colour itself (depth 24);
//  PALETTEINDEX(i): entry i of the selected palette (entry 0 when i is past
//    its end), through its realization at depth 8, its colour elsewhere
//    (nearest VGA colour at depth 4);
//  PALETTERGB: the nearest entry of the selected palette, as PALETTEINDEX at
//    depth 8; the colour as plain RGB at depths 4 and 24.
uint32_t ResolveColor(const DcRecord& dc, COLORREF color);

// The pixel for a colour of a DIB's colour table (DIB_RGB_COLORS): at depth
// 8 the nearest entry of the selected palette, as the platform matches DIB
// colours to the realized palette; elsewhere as plain RGB.
uint32_t DibColorPixel(const DcRecord& dc, COLORREF rgb);

// The pixel for entry INDEX of the selected palette (DIB_PAL_COLORS).
uint32_t PaletteEntryPixel(const DcRecord& dc, int index);

// A palette is going away: its system entries become free.
void FreeRealizedEntries(uint32_t paletteNumber);

}  // namespace gdi
}  // namespace w16
