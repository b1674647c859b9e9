// button.cpp - the "button" class: push buttons and default push buttons.
//
// A press inside with the left button captures the mouse; releasing it
// inside sends WM_COMMAND BN_CLICKED (the id, and the button and code in
// lParam) to the parent; the space bar does the same from the keyboard. The
// look is the platform's: a black outline with its corners cut, a raised
// grey face (sunken while pressed), a thicker outline for the default
// button, and a frame around the text while it has the focus. Other button
// styles (check boxes, radio buttons, group boxes) draw as push buttons:
// the program's templates use none.
#include "user/transcript.h"
#include "user/controls.h"
#include "user/dialog.h"
#include "user/wnd.h"
#include "w16/layer.h"

namespace w16 {
namespace user {
namespace {

struct ButtonData : WindowData {
  bool pressed = false;   // drawn pushed in
  bool tracking = false;  // the left button went down on it and is held
  bool spaceDown = false; // the space bar went down on it
};

ButtonData* DataOf(Window* w) {
  if (w->data == nullptr) w->data = std::make_unique<ButtonData>();
  return static_cast<ButtonData*>(w->data.get());
}

void Fill(HDC dc, int l, int t, int r, int b, COLORREF color) {
  RECT rc = {l, t, r, b};
  FillRect(dc, &rc, SolidBrush(color));
}

void Paint(Window* w, HDC dc) {
  ButtonData* d = DataOf(w);
  RECT rc;
  GetClientRect(w->handle, &rc);
  int width = rc.right, height = rc.bottom;
  bool isDefault = (w->style & 0x0F) == BS_DEFPUSHBUTTON;
  int outline = isDefault ? 2 : 1;
  // The outline, corners cut.
  Fill(dc, 1, 0, width - 1, outline, RGB(0, 0, 0));
  Fill(dc, 1, height - outline, width - 1, height, RGB(0, 0, 0));
  Fill(dc, 0, 1, outline, height - 1, RGB(0, 0, 0));
  Fill(dc, width - outline, 1, width, height - 1, RGB(0, 0, 0));
  RECT face = {outline, outline, width - outline, height - outline};
  Fill(dc, face.left, face.top, face.right, face.bottom, GetSysColor(COLOR_BTNFACE));
  if (d->pressed) {
    Fill(dc, face.left, face.top, face.right, face.top + 1, GetSysColor(COLOR_BTNSHADOW));
    Fill(dc, face.left, face.top, face.left + 1, face.bottom, GetSysColor(COLOR_BTNSHADOW));
  } else {
    Fill(dc, face.left, face.top, face.right - 1, face.top + 1, RGB(255, 255, 255));
    Fill(dc, face.left, face.top, face.left + 1, face.bottom - 1, RGB(255, 255, 255));
    Fill(dc, face.left, face.bottom - 2, face.right, face.bottom, GetSysColor(COLOR_BTNSHADOW));
    Fill(dc, face.right - 2, face.top, face.right, face.bottom, GetSysColor(COLOR_BTNSHADOW));
  }
  RECT text = face;
  if (d->pressed) OffsetRect(&text, 1, 1);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, (w->style & WS_DISABLED) ? GetSysColor(17 /* COLOR_GRAYTEXT */)
                                            : GetSysColor(COLOR_BTNTEXT));
  SelectObject(dc, reinterpret_cast<HGDIOBJ>(ControlFont(w)));
  DrawText(dc, w->text.c_str(), -1, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  if (Focus() == w->handle) {
    RECT calc = {0, 0, 0, 0};
    DrawText(dc, w->text.c_str(), -1, &calc, DT_CALCRECT | DT_SINGLELINE);
    int tw = calc.right - calc.left, th = calc.bottom - calc.top;
    RECT mark = {(text.left + text.right - tw) / 2 - 2, (text.top + text.bottom - th) / 2 - 1,
                 (text.left + text.right + tw) / 2 + 2, (text.top + text.bottom + th) / 2 + 1};
    FrameRect(dc, &mark, SolidBrush(GetSysColor(COLOR_BTNSHADOW)));
  }
}

void Redraw(HWND hwnd) {
  InvalidateRect(hwnd, nullptr, FALSE);
  UpdateWindow(hwnd);
}

void Click(Window* w) {
  HWND hwnd = w->handle;
  HWND parent = w->parent;
  if (parent == nullptr) return;
  if (IsDialog(Find(parent))) {
    PressButton(parent, hwnd);
    return;
  }
  TranscriptLine("click " + std::to_string(w->id) + " " + TranscriptQuote(w->text));
  SendMessage(parent, WM_COMMAND, w->id, MAKELPARAM(reinterpret_cast<uintptr_t>(hwnd), BN_CLICKED));
}

}  // namespace

bool IsPushButton(DWORD style) {
  DWORD kind = style & 0x0F;
  return kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON;
}

LRESULT CALLBACK ButtonWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* w = Find(hwnd);
  if (w == nullptr) return 0;
  ButtonData* d = DataOf(w);
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      if (dc != nullptr) Paint(w, dc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;  // the face covers the whole client area
    case WM_GETDLGCODE:
      return DLGC_BUTTON | ((w->style & 0x0F) == BS_DEFPUSHBUTTON ? DLGC_DEFPUSHBUTTON
                                                                    : DLGC_UNDEFPUSHBUTTON);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      SetCaptureWindow(hwnd);
      SetFocus(hwnd);
      d->tracking = true;
      d->pressed = true;
      Redraw(hwnd);
      return 0;
    case WM_MOUSEMOVE:
      if (d->tracking) {
        RECT rc;
        GetClientRect(hwnd, &rc);
        POINT pt = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        bool inside = PtInRect(&rc, pt) != FALSE;
        if (inside != d->pressed) {
          d->pressed = inside;
          Redraw(hwnd);
        }
      }
      return 0;
    case WM_LBUTTONUP: {
      if (!d->tracking) return 0;
      d->tracking = false;
      if (Capture() == hwnd) SetCaptureWindow(nullptr);
      RECT rc;
      GetClientRect(hwnd, &rc);
      POINT pt = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      bool inside = PtInRect(&rc, pt) != FALSE;
      d->pressed = false;
      Redraw(hwnd);
      if (inside) Click(w);
      return 0;
    }
    case WM_KEYDOWN:
      if (wParam == VK_SPACE && !d->spaceDown) {
        d->spaceDown = true;
        d->pressed = true;
        Redraw(hwnd);
      }
      return 0;
    case WM_KEYUP:
      if (wParam == VK_SPACE && d->spaceDown) {
        d->spaceDown = false;
        d->pressed = false;
        Redraw(hwnd);
        Click(w);
      }
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      if (msg == WM_KILLFOCUS && d->spaceDown) d->spaceDown = d->pressed = false;
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_ENABLE:
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_SETTEXT:
      DefWindowProc(hwnd, msg, wParam, lParam);
      InvalidateRect(hwnd, nullptr, FALSE);
      return TRUE;
    case BM_SETSTYLE:
      w->style = (w->style & ~0xFFFFUL) | wParam;
      if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case BM_GETSTATE:
      return (d->pressed ? 0x0004 : 0) | (Focus() == hwnd ? 0x0008 : 0);
    case BM_SETSTATE:
      d->pressed = wParam != 0;
      Redraw(hwnd);
      return 0;
    case BM_GETCHECK:
    case BM_SETCHECK:
      return 0;
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

HFONT ControlFont(const Window* w) {
  if (w->font != nullptr) return w->font;
  return reinterpret_cast<HFONT>(GetStockObject(SYSTEM_FONT));
}

}  // namespace user
}  // namespace w16
