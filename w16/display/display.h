// display.h - what the window system (w16/user) needs from GDI and the
// displays: device contexts for windows, the palette-change notice, the
// display backend (present the screen, read the person's input, ring the
// bell) and the screen's snapshot helpers.
//
// The screen itself (one framebuffer per machine, [display] size and depth)
// lives in w16/gdi; the x11 and headless backends in w16/display. The console
// backend is the window system's own: it registers itself here, so that the
// window system reaches every display through the same few calls.
//
// Everything here is single-threaded, like the rest of the layer.
#pragma once

#include <cstdint>
#include <string>

#include "w16/windows.h"

namespace w16 {

// ---- Device contexts for windows (w16/gdi/dc.cpp) ---------------------------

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

// ---- Display backends (w16/display/display.cpp) -----------------------------

enum class DisplayKind {
  Headless,  // no output; input only from the script
  Console,   // the window system's text display
  X11,       // one X window of the screen's size
};

// One input event of the person, in screen coordinates.
struct InputEvent {
  enum Kind {
    MouseMove,    // the pointer moved to (x, y)
    ButtonDown,   // BUTTON pressed at (x, y)
    ButtonUp,     // BUTTON released at (x, y)
    KeyDown,      // VK pressed (repeat set for an auto-repeat)
    KeyUp,        // VK released
    Close,        // the display's own close button (take it as Alt+F4)
  };
  Kind kind = MouseMove;
  int x = 0, y = 0;   // pointer position, screen pixels (mouse and key events)
  int button = 0;     // 1 left, 2 middle, 3 right
  UINT vk = 0;        // virtual key (VK_..., 'A'..'Z', '0'..'9')
  char ch = 0;        // the ANSI character the key gives with its modifiers, 0 none
  bool repeat = false;
  bool shift = false, ctrl = false, alt = false;  // modifier state at the event
  DWORD time = 0;     // the display's own time of the event in ms (wraps), 0 unknown
};

// A display backend: a table of functions. Every entry may be null (the
// call then does nothing / gives no event).
struct DisplayBackend {
  const char* name;
  // Opens the output for a screen of WIDTH x HEIGHT pixels; false and one
  // line in *error when it cannot.
  bool (*open)(int width, int height, std::string* error);
  void (*close)();
  // The screen changed inside AREA (screen coordinates): show it.
  void (*present)(const RECT& area);
  // Takes one pending input event; false when none is pending.
  bool (*poll)(InputEvent* event);
  // Waits up to TIMEOUT_MS milliseconds (negative: without limit) for an
  // input event; false when none came.
  bool (*wait)(InputEvent* event, int timeoutMs);
  void (*bell)();
};

// The console backend registers itself here (from the window system); the
// x11 and headless ones are built in.
void RegisterConsoleDisplay(const DisplayBackend* backend);

// The display in use, chosen at first use from W16_DISPLAY (x11 | console |
// headless); without it x11 when DISPLAY is set, else console when standard
// input is a terminal, else headless. An x11 display that cannot be opened
// falls back to headless with one line on standard error. The choice is made
// again after a ResetLayer.
DisplayKind ActiveDisplay();

// Shows what changed on the screen since the last call (the x11 backend puts
// the changed area into its window). Poll and wait do it first themselves.
void DisplayPresent();

// The person's next input event: poll never waits; wait waits up to
// TIMEOUT_MS (negative: without limit). Headless gives no events and never
// waits (no person will ever type).
bool DisplayPollInput(InputEvent* event);
bool DisplayWaitInput(InputEvent* event, int timeoutMs);

// MessageBeep: the X bell on x11, the console's own, nothing headless.
void DisplayBell();

}  // namespace w16
