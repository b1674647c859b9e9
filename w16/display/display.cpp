// display.cpp - the display driver that the window system calls
// (user/driver.h): choosing the backend (W16_DISPLAY), reaching it, and the
// scripted user's turns; the headless backend.
//
// The choice is made at first use and again after a reset. A backend that
// cannot open (no X server) falls back to headless with one line on standard
// error: the program still runs, and the scripted user can still drive it.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "display/display.h"
#include "display/script.h"
#include "display/x11.h"
#include "gdi/screen.h"
#include "user/describe.h"
#include "w16/layer.h"

namespace w16 {
namespace {

const DisplayBackend kHeadless = {"headless", nullptr, nullptr, nullptr,
                                  nullptr,    nullptr, nullptr, nullptr};

// Invariant: when `chosen`, `backend` is the open backend of `kind` (the
// headless table for Headless).
struct DisplayState {
  bool chosen = false;
  DisplayKind kind = DisplayKind::Headless;
  const DisplayBackend* backend = nullptr;
  std::string title;  // the title last given to the backend
};

DisplayState& State() {
  static DisplayState state;
  return state;
}

const char* KindName(DisplayKind kind) {
  switch (kind) {
    case DisplayKind::X11: return "x11";
    case DisplayKind::Console: return "console";
    default: return "headless";
  }
}

bool OpenBackend(const DisplayBackend* backend, std::string* error) {
  if (backend->open == nullptr) return true;
  const gdi::Screen& s = gdi::TheScreen();
  return backend->open(s.width, s.height, error);
}

void FallBack(DisplayState& st, const std::string& why) {
  std::fprintf(stderr, "w16: %s; using the headless display\n", why.c_str());
  st.kind = DisplayKind::Headless;
  st.backend = &kHeadless;
}

void Choose() {
  DisplayState& st = State();
  if (st.chosen) return;
  st.chosen = true;
  const char* env = std::getenv("W16_DISPLAY");
  std::string wanted = env != nullptr ? env : "";
  if (wanted.empty()) {
    const char* x = std::getenv("DISPLAY");
    wanted = x != nullptr && *x != '\0' ? "x11" : isatty(STDIN_FILENO) ? "console" : "headless";
  } else if (wanted != "x11" && wanted != "console" && wanted != "headless") {
    std::fprintf(stderr, "w16: W16_DISPLAY=%s is not x11, console or headless; using headless\n",
                 wanted.c_str());
    wanted = "headless";
  }
  st.kind = DisplayKind::Headless;
  st.backend = &kHeadless;
  if (wanted == "x11") {
    std::string error;
    if (OpenBackend(X11Display(), &error)) {
      st.kind = DisplayKind::X11;
      st.backend = X11Display();
    } else {
      FallBack(st, error);
    }
  } else if (wanted == "console") {
    std::string error;
    if (OpenBackend(ConsoleDisplay(), &error)) {
      st.kind = DisplayKind::Console;
      st.backend = ConsoleDisplay();
    } else {
      FallBack(st, error);
    }
  }
  W16_TRACE("display", "display %s", KindName(st.kind));
}

void ResetDisplay() {
  DisplayState& st = State();
  if (st.chosen && st.backend != nullptr && st.backend->close != nullptr) st.backend->close();
  st.chosen = false;
  st.backend = nullptr;
  st.title.clear();
  st.kind = DisplayKind::Headless;
}

ResetHook resetDisplay(ResetDisplay);

DisplayKind Kind() {
  Choose();
  return State().kind;
}

void Present() {
  Choose();
  RECT area;
  if (!gdi::TakeDirty(&area)) return;
  DisplayState& st = State();
  const DisplayBackend* b = st.backend;
  if (b != nullptr && b->present != nullptr) b->present(area);
  if (b != nullptr && b->title != nullptr) {
    std::string title = FrameCaption();
    if (!title.empty() && title != st.title) b->title(title);
    if (!title.empty()) st.title = title;
  }
}

bool Poll(InputEvent* event) {
  Present();
  const DisplayBackend* b = State().backend;
  return b != nullptr && b->poll != nullptr && b->poll(event);
}

bool Wait(InputEvent* event, int timeoutMs) {
  Present();
  const DisplayBackend* b = State().backend;
  return b != nullptr && b->wait != nullptr && b->wait(event, timeoutMs);
}

void Bell() {
  Choose();
  const DisplayBackend* b = State().backend;
  if (b != nullptr && b->bell != nullptr) b->bell();
}

const DisplayDriver kDriver = {Kind, Present, Poll, Wait, Bell,
                               ScriptTakeAtWait, ScriptTakeAtPump, ScriptStopRun};

bool registered = (SetDisplayDriver(&kDriver), true);

}  // namespace

}  // namespace w16

// Every program of the layer is linked with this object, as the platform
// always loads a display driver: the build names this symbol as undefined
// (w16/CMakeLists.txt), so that the registration above is never left out
// of a program that never names the displays itself.
extern "C" const bool w16_display_driver = w16::registered;
