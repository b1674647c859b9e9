// x11.h - the x11 display backend: one X window of the screen's size that
// shows the framebuffer and reads the person's mouse and keyboard.
#pragma once

#include "display/display.h"

namespace w16 {

const DisplayBackend* X11Display();

// The X window showing the screen; 0 while none is open (for tests that read
// the window back).
unsigned long X11WindowId();

}  // namespace w16
