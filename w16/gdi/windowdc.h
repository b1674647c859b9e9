// windowdc.h - what the window system (w16/user) needs of GDI for its
// windows: device contexts whose origin and visible region are a window's,
// and the notice that a palette realization changed the system palette.
#pragma once

#include <string>

#include "w16/windows.h"

namespace w16 {

// Opens a device context whose logical (0, 0) is the screen point ORIGIN and
// which draws only inside VISIBLE: COUNT rectangles in screen coordinates
// (the window's client or whole area minus the windows above it; they may
// overlap). The DC starts with the platform's defaults: black pen, white
// brush, system font, default palette, black text on a white background,
// opaque background mode, position (0, 0), no clip rectangle.
// HWND is remembered for the palette notice; NULL is the screen itself.
// Gives NULL when the object table is full.
//
// GetDC(NULL) is OpenWindowDC(NULL, {0, 0}, screen rectangle, 1).
HDC OpenWindowDC(HWND hwnd, POINT origin, const RECT* visible, int count);

// Replaces the origin and the visible region of an open DC (the window moved,
// or a window above it came or went). The clip rectangle, if any, is kept in
// logical coordinates. False for a handle that is not an open DC.
bool SetWindowDCRegion(HDC hdc, POINT origin, const RECT* visible, int count);

// Closes a DC opened by OpenWindowDC (ReleaseDC, EndPaint): the objects
// selected into it are deselected (one deleted while selected is freed now).
// False for a handle that is not an open DC, as ReleaseDC gives 0.
bool CloseWindowDC(HDC hdc);

// The window a DC was opened for; NULL for the screen or a bad handle.
HWND WindowOfDC(HDC hdc);

// Called when RealizePalette in a DC opened for CHANGER changed the system
// palette (depth 8 only), after the change. The window system sends
// WM_PALETTECHANGED (wParam = CHANGER) to the top-level windows from here.
// It is called synchronously, inside RealizePalette; a realization that
// changes nothing does not call it, so a window that realizes again in
// answer does not start a loop. A null function clears it.
using PaletteChangedHandler = void (*)(HWND changer);
void SetPaletteChangedHandler(PaletteChangedHandler handler);

// The texts drawn in a window's DCs since its last paint began (drawn.cpp):
// ExtTextOut, TextOut and DrawText note each run; a run drawn twice in a row
// counts once. The window system forgets them when a paint begins and when
// the window goes.
void NoteDrawnText(HDC hdc, const char* text, int count);
void ForgetDrawnText(HWND hwnd);
std::string DrawnText(HWND hwnd);

}  // namespace w16
