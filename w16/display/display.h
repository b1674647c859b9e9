// display.h - the display backends (x11, console, headless) behind the
// window system's display driver (user/driver.h): a backend is a table of
// functions; display.cpp chooses one and answers USER's driver calls with it
// and with the scripted user.
//
// The display in use is chosen at first use from W16_DISPLAY (x11 | console |
// headless); without it x11 when DISPLAY is set, else console when standard
// input is a terminal, else headless. An x11 display that cannot be opened
// falls back to headless with one line on standard error. The choice is made
// again after a ResetLayer.
//
// The screen itself (one framebuffer per machine, [display] size and depth)
// lives in w16/gdi. Everything here is single-threaded, like the rest of
// the layer.
#pragma once

#include <string>

#include "user/driver.h"

namespace w16 {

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
  // The title of the output (the X window's), the frame window's caption.
  void (*title)(const std::string& text);
};

// The console backend (console.cpp).
const DisplayBackend* ConsoleDisplay();

}  // namespace w16
