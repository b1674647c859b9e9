// driver.h - the display driver as the window system sees it: the person's
// input events, the calls that reach the display in use (show the screen,
// take input, ring the bell) and the scripted user's turns, and the table
// through which the display folder (w16/display) answers them. USER calls
// down through this table, as the platform's USER calls its display driver,
// so USER never includes the displays; with no table set, there is no
// screen output, no input and no script (as headless).
//
// Everything here is single-threaded, like the rest of the layer.
#pragma once

#include <string>

#include "w16/windows.h"

namespace w16 {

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

// The exit statuses of a run that the scripted user or the display stops.
constexpr int kStopScriptEnded = 90;   // input is awaited and nothing can give it
constexpr int kStopExpectFailed = 91;  // an expectation failed, or a `when` never came true
constexpr int kStopBadScript = 92;     // a script line cannot be read or names no control

// The display's entry points. Every entry may be null.
struct DisplayDriver {
  DisplayKind (*kind)();
  void (*present)();                          // show what changed on the screen
  bool (*poll)(InputEvent* event);            // one pending event; never waits
  bool (*wait)(InputEvent* event, int timeoutMs);  // negative: without limit
  void (*bell)();
  bool (*scriptAtWait)();                     // the script's turn when input is awaited
  void (*scriptAtPump)();                     // the script's turn when the queue drained
  void (*stopRun)(int status, const std::string& why);  // does not return
};

namespace user {
// Feeds one input event of the person (display, console, script) into the
// queue (queue.cpp), where it becomes mouse and keyboard messages.
void PostInput(const InputEvent& event);
}  // namespace user

// Set once by the display folder at start-up.
void SetDisplayDriver(const DisplayDriver* driver);

// The display in use (chosen at first use; see w16/display/display.h).
DisplayKind ActiveDisplay();

// Shows what changed on the screen since the last call. Poll and wait do it
// first themselves.
void DisplayPresent();

// The person's next input event: poll never waits; wait waits up to
// TIMEOUT_MS (negative: without limit). Headless gives no events and never
// waits (no person will ever type).
bool DisplayPollInput(InputEvent* event);
bool DisplayWaitInput(InputEvent* event, int timeoutMs);

// MessageBeep: the X bell on x11, the console's own, nothing headless.
void DisplayBell();

// The program waits for input: the scripted user takes its next actions up
// to the first that gives input. False when no script is in use.
bool ScriptAtWait();

// The queue drained while the program pumps: a `when` may come true.
void ScriptAtPump();

// Ends the run at once with STATUS: one line on standard error naming what
// is on the screen, and the transcript's `stop` line.
[[noreturn]] void StopRun(int status, const std::string& why);

}  // namespace w16
