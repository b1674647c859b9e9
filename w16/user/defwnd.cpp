// defwnd.cpp - DefWindowProc: what a window does with the messages its own
// procedure leaves to the platform.
//
// Covered: creation text, the frame and caption (WM_NCPAINT, WM_NCACTIVATE,
// WM_NCHITTEST), painting and erasing with the class brush, text, fonts,
// activation giving the focus, closing (WM_CLOSE destroys; WM_SYSCOMMAND
// SC_CLOSE sends WM_CLOSE; Alt+F4 and the system menu send SC_CLOSE),
// control colours. Everything else gives 0.
#include <cstring>

#include "user/wnd.h"
#include "w16/layer.h"

using namespace w16;
using namespace w16::user;

namespace {

void StoreText(Window* w, const char* text) {
  w->text = text != nullptr ? text : "";
  if (HasCaption(w->style) && ReallyVisible(w)) {
    w->frameDirty = true;
    if (!w->painting) DrawFrame(w);
  }
}

}  // namespace

// DefWindowProc: a window that does not exist gets 0.
LRESULT WINAPI DefWindowProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  Window* w = Find(hwnd);
  if (w == nullptr) return 0;
  switch (uMsg) {
    case WM_NCCREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCT*>(lParam);
      if (cs != nullptr && cs->lpszName != nullptr) w->text = cs->lpszName;
      return TRUE;
    }
    case WM_NCPAINT:
      DrawFrame(w);
      return 0;
    case WM_NCACTIVATE:
      if (ReallyVisible(w)) DrawFrame(w);
      return TRUE;
    case WM_NCHITTEST: {
      POINT pt = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      return HitTest(w, pt);
    }
    case WM_ACTIVATE:
      if (LOWORD(wParam) != WA_INACTIVE) {
        Window* f = Find(Focus());
        bool inside = false;
        for (Window* p = f; p != nullptr; p = p->parent ? Find(p->parent) : nullptr)
          if (p == w) inside = true;
        if (!inside) SetFocus(hwnd);
      }
      return 0;
    case WM_SETTEXT:
      StoreText(w, reinterpret_cast<const char*>(lParam));
      return TRUE;
    case WM_GETTEXT: {
      char* out = reinterpret_cast<char*>(lParam);
      if (out == nullptr || wParam == 0) return 0;
      size_t n = w->text.size();
      if (n > static_cast<size_t>(wParam) - 1) n = wParam - 1;
      memcpy(out, w->text.data(), n);
      out[n] = '\0';
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(w->text.size());
    case WM_SETFONT:
      w->font = reinterpret_cast<HFONT>(static_cast<uintptr_t>(wParam));
      if (LOWORD(lParam)) Invalidate(w, nullptr, true);
      return 0;
    case WM_GETFONT:
      return static_cast<LRESULT>(reinterpret_cast<uintptr_t>(w->font));
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      return EraseWithClassBrush(w, reinterpret_cast<HDC>(static_cast<uintptr_t>(wParam)));
    case WM_CTLCOLOR: {
      HDC dc = reinterpret_cast<HDC>(static_cast<uintptr_t>(wParam));
      SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
      SetBkColor(dc, GetSysColor(COLOR_WINDOW));
      return static_cast<LRESULT>(reinterpret_cast<uintptr_t>(SolidBrush(GetSysColor(COLOR_WINDOW))));
    }
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_SYSCOMMAND:
      switch (wParam & 0xFFF0) {
        case SC_CLOSE:
          SendMessage(hwnd, WM_CLOSE, 0, 0);
          return 0;
        case SC_KEYMENU:
          if (Window* top = TopOf(w)) RunSystemMenu(top, false);
          return 0;
        default:
          return 0;
      }
    case WM_SYSKEYDOWN:
      // Alt+F4 closes the top-level window through its system command.
      if (wParam == VK_F4 && (lParam & (1L << 29))) {
        if (Window* top = TopOf(w)) SendMessage(top->handle, WM_SYSCOMMAND, SC_CLOSE, 0);
      }
      return 0;
    case WM_SYSCHAR:
      if (wParam == ' ') {
        if (Window* top = TopOf(w))
          if (top->style & WS_SYSMENU) SendMessage(top->handle, WM_SYSCOMMAND, SC_KEYMENU, ' ');
      } else if (wParam != 0 && (lParam & (1L << 29))) {
        MessageBeep(0);  // no menu holds that letter
      }
      return 0;
    case WM_NCLBUTTONDOWN:
      if (wParam == kHitSysMenu) {
        if (Window* top = TopOf(w)) RunSystemMenu(top, true);
      }
      return 0;
    case WM_NCLBUTTONDBLCLK:
      if (wParam == kHitSysMenu) SendMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
      return 0;
    default:
      return 0;
  }
}
