// x11.cpp - the x11 display backend (x11.h), on Xlib.
//
// One top-level X window of exactly the screen's size shows the
// framebuffer: changed areas are converted into a client-side XImage and
// put with XPutImage; Expose repaints from that image. The window's mouse
// and keyboard events become InputEvents (keys as virtual keys plus the
// ANSI character that XLookupString gives), and the window manager's close
// button becomes a Close event. X errors are traced, never fatal.
#include "display/x11.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include "gdi/screen.h"
#include "w16/layer.h"

namespace w16 {
namespace {

// The open connection. Invariant: display != null exactly while open; then
// window, gc and image exist and image is width x height.
struct X11State {
  Display* display = nullptr;
  Window window = 0;
  GC gc = nullptr;
  XImage* image = nullptr;
  Atom deleteWindow = 0;
  int width = 0, height = 0;
  int redShift = 0, greenShift = 0, blueShift = 0;  // where each 8-bit channel goes
  int redBits = 8, greenBits = 8, blueBits = 8;
  bool repeatNext = false;  // the last key release was half of an auto-repeat
};

// The single connection that the backend's functions share. A null display makes Poll, Wait,
// Present, Bell, Title and Close return at once.
X11State& State() {
  static X11State state;
  return state;
}

// Takes the place of Xlib's default handler, which would end the process. Xlib ignores the return
// value.
int XErrorTrace(Display* display, XErrorEvent* e) {
  char text[128] = {};
  XGetErrorText(display, e->error_code, text, sizeof text);
  W16_TRACE("display", "X error: %s (request %d)", text, e->request_code);
  return 0;
}

// Splits a channel mask into position and width, taking its set bits as one run: 0xF800 gives
// shift 11 and bits 5.
void MaskShift(unsigned long mask, int* shift, int* bits) {
  *shift = 0;
  *bits = 0;
  // A zero mask has no set bit that could stop the loop below.
  if (mask == 0) return;
  while ((mask & 1) == 0) {
    mask >>= 1;
    ++*shift;
  }
  while (mask & 1) {
    mask >>= 1;
    ++*bits;
  }
}

unsigned long PixelOf(const X11State& st, uint8_t r, uint8_t g, uint8_t b) {
  auto place = [](uint8_t v, int shift, int bits) {
    // Fits the 8-bit value to the channel's width. Five bits keep the top five, so 0xFF becomes
    // 31, and at shift 11 that is 0xF800; ten bits move it left by two, so 0xFF becomes 1020.
    unsigned long value = bits >= 8 ? static_cast<unsigned long>(v) << (bits - 8)
                                    : static_cast<unsigned long>(v) >> (8 - bits);
    return value << shift;
  };
  return place(r, st.redShift, st.redBits) | place(g, st.greenShift, st.greenBits) |
         place(b, st.blueShift, st.blueBits);
}

// Copies AREA of the framebuffer into the image.
void Convert(X11State& st, const RECT& area) {
  // Holds one row of RGB triples, reused for each line. AREA must lie inside the image, as nothing
  // is clipped here: Present clips first, and Open passes the whole screen.
  std::string row(static_cast<size_t>(area.right - area.left) * 3, '\0');
  auto* rgb = reinterpret_cast<uint8_t*>(&row[0]);
  bool direct = st.image->bits_per_pixel == 32;
  for (int y = area.top; y < area.bottom; ++y) {
    gdi::ScreenRowRgb(y, area.left, area.right, rgb);
    const uint8_t* p = rgb;
    if (direct) {
      auto* out = reinterpret_cast<uint32_t*>(st.image->data + static_cast<size_t>(y) * st.image->bytes_per_line) + area.left;
      for (int x = area.left; x < area.right; ++x, p += 3)
        *out++ = static_cast<uint32_t>(PixelOf(st, p[0], p[1], p[2]));
    } else {
      for (int x = area.left; x < area.right; ++x, p += 3)
        XPutPixel(st.image, x, y, PixelOf(st, p[0], p[1], p[2]));
    }
  }
}

// Sends a rectangle of the image to the same place in the window. The pixels are those of the last
// Convert, and the request is only queued, so flushing is left to the callers.
void Put(X11State& st, const RECT& a) {
  XPutImage(st.display, st.window, st.gc, st.image, a.left, a.top, a.left, a.top,
            static_cast<unsigned>(a.right - a.left), static_cast<unsigned>(a.bottom - a.top));
}

// Gives 0 for a keysym without a virtual key. The range tests work because letters, digits,
// function keys and keypad digits run consecutively in both sets: XK_c gives 'C' and XK_KP_5 gives
// 0x65.
UINT VirtualKey(KeySym sym) {
  if (sym >= XK_a && sym <= XK_z) return static_cast<UINT>('A' + (sym - XK_a));
  if (sym >= XK_A && sym <= XK_Z) return static_cast<UINT>(sym);
  if (sym >= XK_0 && sym <= XK_9) return static_cast<UINT>(sym);
  if (sym >= XK_F1 && sym <= XK_F12) return static_cast<UINT>(VK_F1 + (sym - XK_F1));
  if (sym >= XK_KP_0 && sym <= XK_KP_9) return static_cast<UINT>(0x60 + (sym - XK_KP_0));
  switch (sym) {
    case XK_BackSpace: return VK_BACK;
    case XK_Tab:
    case XK_ISO_Left_Tab: return VK_TAB;
    case XK_Return:
    case XK_KP_Enter: return VK_RETURN;
    case XK_Escape: return VK_ESCAPE;
    case XK_space: return VK_SPACE;
    case XK_Prior: return VK_PRIOR;
    case XK_Next: return VK_NEXT;
    case XK_End: return VK_END;
    case XK_Home: return VK_HOME;
    case XK_Left: return VK_LEFT;
    case XK_Up: return VK_UP;
    case XK_Right: return VK_RIGHT;
    case XK_Down: return VK_DOWN;
    case XK_Insert: return VK_INSERT;
    case XK_Delete: return VK_DELETE;
    case XK_Shift_L:
    case XK_Shift_R: return VK_SHIFT;
    case XK_Control_L:
    case XK_Control_R: return VK_CONTROL;
    case XK_Alt_L:
    case XK_Alt_R:
    case XK_Meta_L:
    case XK_Meta_R: return VK_MENU;
    // The platform's virtual keys of the US keyboard's punctuation.
    case XK_semicolon: return 0xBA;
    case XK_equal: return 0xBB;
    case XK_comma: return 0xBC;
    case XK_minus: return 0xBD;
    case XK_period: return 0xBE;
    case XK_slash: return 0xBF;
    case XK_grave: return 0xC0;
    case XK_bracketleft: return 0xDB;
    case XK_backslash: return 0xDC;
    case XK_bracketright: return 0xDD;
    case XK_apostrophe: return 0xDE;
    case XK_Caps_Lock: return 0x14;
    case XK_Pause: return 0x13;
    default: return 0;
  }
}

// X reports the state from just before the event, so the press of Shift itself arrives with shift
// false. Mod1 is usually Alt.
void Modifiers(unsigned state, InputEvent* e) {
  e->shift = (state & ShiftMask) != 0;
  e->ctrl = (state & ControlMask) != 0;
  e->alt = (state & Mod1Mask) != 0;
}

// Whether the key release EV is half of an auto-repeat (the server sends
// release and press with the same time).
bool IsAutoRepeat(X11State& st, const XKeyEvent& ev) {
  // XPeekEvent would block on an empty queue, so this check must come first. It also reads in what
  // has already arrived.
  if (XEventsQueued(st.display, QueuedAfterReading) == 0) return false;
  XEvent next;
  // Peeking leaves the press in the queue, for Translate to report as a repeated KeyDown.
  XPeekEvent(st.display, &next);
  return next.type == KeyPress && next.xkey.keycode == ev.keycode && next.xkey.time == ev.time;
}

// Turns one X event into an input event; false for events that are not input.
bool Translate(X11State& st, XEvent& ev, InputEvent* out) {
  *out = InputEvent{};
  switch (ev.type) {
    case Expose: {
      RECT a{ev.xexpose.x, ev.xexpose.y, ev.xexpose.x + ev.xexpose.width,
             ev.xexpose.y + ev.xexpose.height};
      // The image still holds the last converted pixels, so the exposed area is restored without
      // reading the framebuffer.
      Put(st, a);
      return false;
    }
    case ClientMessage:
      // The window manager's close request carries this atom. It is only reported as an event; the
      // window stays until Close is called.
      if (static_cast<Atom>(ev.xclient.data.l[0]) != st.deleteWindow) return false;
      out->kind = InputEvent::Close;
      return true;
    case ButtonPress:
    case ButtonRelease:
      if (ev.xbutton.button < 1 || ev.xbutton.button > 3) return false;
      out->kind = ev.type == ButtonPress ? InputEvent::ButtonDown : InputEvent::ButtonUp;
      out->button = static_cast<int>(ev.xbutton.button);
      out->x = ev.xbutton.x;
      out->y = ev.xbutton.y;
      out->time = static_cast<DWORD>(ev.xbutton.time);
      Modifiers(ev.xbutton.state, out);
      return true;
    case MotionNotify:
      // Queued motion replaces ev until none is left, so one MouseMove carries the newest position
      // instead of a trail of old ones.
      while (XCheckTypedWindowEvent(st.display, st.window, MotionNotify, &ev)) {
      }
      out->kind = InputEvent::MouseMove;
      out->x = ev.xmotion.x;
      out->y = ev.xmotion.y;
      out->time = static_cast<DWORD>(ev.xmotion.time);
      Modifiers(ev.xmotion.state, out);
      return true;
    case KeyPress:
    case KeyRelease: {
      // A held key arrives as release and press pairs. Dropping such a release and marking the
      // next press gives a KeyDown, further KeyDowns with repeat set, and one KeyUp at the end.
      if (ev.type == KeyRelease && IsAutoRepeat(st, ev.xkey)) {
        st.repeatNext = true;
        return false;
      }
      char text[8] = {};
      KeySym typed = NoSymbol;
      int n = XLookupString(&ev.xkey, text, sizeof text, &typed, nullptr);
      // Index 0 is the unshifted keysym, so Shift+1 on a US keyboard keeps the virtual key '1'
      // while ch is '!'.
      UINT vk = VirtualKey(XLookupKeysym(&ev.xkey, 0));
      // The typed keysym helps where the unshifted one is not in the table: keypad 1 with Num Lock
      // on usually has KP_End at index 0 but types KP_1, which gives 0x61.
      if (vk == 0) vk = VirtualKey(typed);
      char ch = n == 1 ? text[0] : 0;
      if (vk == 0 && ch == 0) return false;
      out->kind = ev.type == KeyPress ? InputEvent::KeyDown : InputEvent::KeyUp;
      out->vk = vk;
      out->ch = ev.type == KeyPress ? ch : 0;
      out->repeat = ev.type == KeyPress && st.repeatNext;
      st.repeatNext = false;
      out->x = ev.xkey.x;
      out->y = ev.xkey.y;
      out->time = static_cast<DWORD>(ev.xkey.time);
      Modifiers(ev.xkey.state, out);
      return true;
    }
    case MappingNotify:
      // Xlib caches the keyboard mapping, so without this later lookups would use the old layout.
      XRefreshKeyboardMapping(&ev.xmapping);
      return false;
    default:
      return false;
  }
}

bool Poll(InputEvent* event) {
  X11State& st = State();
  if (st.display == nullptr) return false;
  // XNextEvent cannot block here, since XPending has found an event. Events that are not input,
  // such as Expose, are handled and passed over until input turns up or the queue is empty.
  while (XPending(st.display) > 0) {
    XEvent ev;
    XNextEvent(st.display, &ev);
    if (Translate(st, ev, event)) {
      W16_TRACE("display", "x11 input kind %d at %d,%d vk %#x ch %#x", event->kind, event->x,
                event->y, event->vk, static_cast<unsigned char>(event->ch));
      return true;
    }
  }
  XFlush(st.display);
  return false;
}

// A negative timeoutMs waits without limit; 0 polls once.
bool Wait(InputEvent* event, int timeoutMs) {
  X11State& st = State();
  if (st.display == nullptr) return false;
  auto start = std::chrono::steady_clock::now();
  for (;;) {
    // Poll goes first because Xlib may already hold events it has read, which poll() on the socket
    // would not show.
    if (Poll(event)) return true;
    int left = -1;
    if (timeoutMs >= 0) {
      // The time left is worked out anew each round, as a wakeup may bring no input: after 30 of
      // 100 ms, 70 remain.
      auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::steady_clock::now() - start)
                       .count();
      if (spent >= timeoutMs) return false;
      left = static_cast<int>(timeoutMs - spent);
    }
    pollfd fd{ConnectionNumber(st.display), POLLIN, 0};
    // Only a timeout gives 0; an interrupted wait returns -1 and goes round again.
    if (poll(&fd, 1, left) == 0) return false;
  }
}

// Waits (up to 2 s) until the window is mapped, so that what is put next
// is really shown.
void WaitMapped(X11State& st) {
  auto start = std::chrono::steady_clock::now();
  XEvent ev;
  while (std::chrono::steady_clock::now() - start < std::chrono::seconds(2)) {
    // Takes only MapNotify out, so other events stay queued for Poll. When the time runs out, Open
    // carries on all the same.
    if (XCheckTypedWindowEvent(st.display, st.window, MapNotify, &ev)) return;
    pollfd fd{ConnectionNumber(st.display), POLLIN, 0};
    poll(&fd, 1, 50);
  }
}

void Close() {
  X11State& st = State();
  if (st.display == nullptr) return;
  XDestroyImage(st.image);  // frees its data too
  // The graphics context and the window must go while their connection is still open. Resetting
  // the state afterwards restores the null display that marks it closed.
  XFreeGC(st.display, st.gc);
  XDestroyWindow(st.display, st.window);
  XCloseDisplay(st.display);
  st = X11State{};
  W16_TRACE("display", "x11 closed");
}

// Closes any earlier connection before making a new one. A failure undoes what was made so far,
// leaves the state closed and puts the reason in *error.
bool Open(int width, int height, std::string* error) {
  Close();
  X11State& st = State();
  const char* name = std::getenv("DISPLAY");
  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr) {
    *error = std::string("cannot open X display \"") + (name != nullptr ? name : "") + "\"";
    return false;
  }
  XSetErrorHandler(XErrorTrace);
  int screen = DefaultScreen(d);
  Visual* visual = DefaultVisual(d, screen);
  int depth = DefaultDepth(d, screen);
  if (visual->c_class != TrueColor || depth < 15) {
    XCloseDisplay(d);
    *error = "the X display has no true-colour visual";
    return false;
  }
  st.display = d;
  st.width = width;
  st.height = height;
  MaskShift(visual->red_mask, &st.redShift, &st.redBits);
  MaskShift(visual->green_mask, &st.greenShift, &st.greenBits);
  MaskShift(visual->blue_mask, &st.blueShift, &st.blueBits);
  st.window = XCreateSimpleWindow(d, RootWindow(d, screen), 0, 0, static_cast<unsigned>(width),
                                  static_cast<unsigned>(height), 0, BlackPixel(d, screen),
                                  BlackPixel(d, screen));
  XStoreName(d, st.window, "w16 screen");
  XSizeHints* hints = XAllocSizeHints();
  hints->flags = PMinSize | PMaxSize;
  // Equal limits ask the window manager to keep the size fixed, so window and framebuffer pixels
  // match one to one.
  hints->min_width = hints->max_width = width;
  hints->min_height = hints->max_height = height;
  XSetWMNormalHints(d, st.window, hints);
  XFree(hints);
  st.deleteWindow = XInternAtom(d, "WM_DELETE_WINDOW", False);
  // Without this the window manager would usually cut the connection instead of sending a
  // ClientMessage.
  XSetWMProtocols(d, st.window, &st.deleteWindow, 1);
  // StructureNotifyMask brings the MapNotify that WaitMapped looks for, so the selection must
  // precede XMapWindow.
  XSelectInput(d, st.window,
               ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                   KeyPressMask | KeyReleaseMask | StructureNotifyMask);
  st.gc = XCreateGC(d, st.window, 0, nullptr);
  // Four bytes a pixel are enough for pixel sizes up to 32 bits. The memory comes from calloc
  // because XDestroyImage releases it with free.
  char* data = static_cast<char*>(std::calloc(static_cast<size_t>(width) * height, 4));
  st.image = data == nullptr ? nullptr
                             : XCreateImage(d, visual, static_cast<unsigned>(depth), ZPixmap, 0,
                                            data, static_cast<unsigned>(width),
                                            static_cast<unsigned>(height), 32, 0);
  if (st.image == nullptr) {
    // Without an image the buffer is still ours to free. Close cannot do this cleanup, as it would
    // destroy an image that does not exist.
    std::free(data);
    XFreeGC(d, st.gc);
    XDestroyWindow(d, st.window);
    XCloseDisplay(d);
    st = X11State{};
    *error = "no memory for the X image of the screen";
    return false;
  }
  XMapWindow(d, st.window);
  XFlush(d);
  WaitMapped(st);
  Convert(st, RECT{0, 0, width, height});
  Put(st, RECT{0, 0, width, height});
  XFlush(d);
  W16_TRACE("display", "x11 window %#lx %dx%d on \"%s\"", st.window, width, height,
            name != nullptr ? name : "");
  return true;
}

void Present(const RECT& area) {
  X11State& st = State();
  if (st.display == nullptr) return;
  // Clips to the screen: a left edge of -5 becomes 0. An area wholly outside ends up empty or
  // inverted, and the check below drops it.
  RECT a{std::max(0, static_cast<int>(area.left)), std::max(0, static_cast<int>(area.top)),
         std::min(st.width, static_cast<int>(area.right)),
         std::min(st.height, static_cast<int>(area.bottom))};
  if (a.left >= a.right || a.top >= a.bottom) return;
  Convert(st, a);
  Put(st, a);
  XFlush(st.display);
}

void Bell() {
  X11State& st = State();
  if (st.display == nullptr) return;
  // 0 means the keyboard's base volume, not silence.
  XBell(st.display, 0);
  XFlush(st.display);
}

void Title(const std::string& text) {
  X11State& st = State();
  if (st.display == nullptr) return;
  XStoreName(st.display, st.window, text.c_str());
  XFlush(st.display);
}

// The initialisers are positional, so they must follow the order of DisplayBackend's fields.
const DisplayBackend kX11 = {"x11", Open, Close, Present, Poll, Wait, Bell, Title};

}  // namespace

const DisplayBackend* X11Display() { return &kX11; }

unsigned long X11WindowId() { return State().window; }

}  // namespace w16
