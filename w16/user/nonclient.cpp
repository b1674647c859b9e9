// nonclient.cpp - the non-client area: frames, the caption bar with the
// title and the system-menu box, hit testing, and the small system menu.
//
// The look is the 16-bit platform's: a thick frame in the border colour
// between two black lines; a modal dialog frame in the caption colour; a
// caption bar in the active (or inactive) caption colour with the title
// centred and the system-menu box at its left, a grey square holding a bar.
// Drawing goes through GDI in a DC of the whole window.
#include "user/controls.h"
#include "user/wnd.h"
#include "w16/layer.h"

namespace w16 {
namespace user {
namespace {

bool IsActiveFrame(const Window* w) { return Active() == w->handle; }

void Fill(HDC dc, int l, int t, int r, int b, COLORREF color) {
  RECT rc = {l, t, r, b};
  FillRect(dc, &rc, SolidBrush(color));
}

void Frame(HDC dc, const RECT& rc, COLORREF color) { FrameRect(dc, &rc, SolidBrush(color)); }

// The caption strip in window coordinates (inside the frame, above the
// line that closes it); empty without a caption.
RECT CaptionRect(const Window* w) {
  RECT rc = {0, 0, 0, 0};
  if (!HasCaption(w->style)) return rc;
  int frame = FrameThickness(w->style, w->exStyle);
  int width = w->rect.right - w->rect.left;
  SetRect(&rc, frame, frame, width - frame,
          frame + GetSystemMetrics(SM_CYCAPTION) - 2 * GetSystemMetrics(SM_CYBORDER));
  return rc;
}

void DrawSystemBox(HDC dc, const RECT& box) {
  Fill(dc, box.left, box.top, box.right, box.bottom, GetSysColor(COLOR_BTNFACE));
  int h = box.bottom - box.top;
  int barLeft = box.left + 3, barRight = box.right - 3;
  int barTop = box.top + h / 2 - 1;
  Fill(dc, barLeft + 1, barTop + 1, barRight + 1, barTop + 4, GetSysColor(COLOR_BTNSHADOW));
  Fill(dc, barLeft, barTop, barRight, barTop + 3, RGB(255, 255, 255));
  Frame(dc, {barLeft, barTop, barRight, barTop + 3}, RGB(0, 0, 0));
  Fill(dc, box.right, box.top, box.right + 1, box.bottom, RGB(0, 0, 0));
}

// A triangle of four rows, its point up or down, its middle at (cx, cy).
void DrawArrow(HDC dc, int cx, int cy, bool up) {
  for (int i = 0; i < 4; ++i) {
    int y = up ? cy - 2 + i : cy + 1 - i;
    Fill(dc, cx - i, y, cx + i + 1, y + 1, RGB(0, 0, 0));
  }
}

enum SizeBox {
  kMinimizeBox,  // a triangle pointing down
  kMaximizeBox,  // a triangle pointing up
  kRestoreBox,   // of a maximized window: one up above one down
};

void DrawSizeBox(HDC dc, const RECT& box, SizeBox kind) {
  Fill(dc, box.left, box.top, box.right, box.bottom, GetSysColor(COLOR_BTNFACE));
  Fill(dc, box.left - 1, box.top, box.left, box.bottom, RGB(0, 0, 0));
  int cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
  if (kind == kRestoreBox) {
    DrawArrow(dc, cx, cy - 4, true);
    DrawArrow(dc, cx, cy + 4, false);
  } else {
    DrawArrow(dc, cx, cy, kind == kMaximizeBox);
  }
}

}  // namespace

RECT SystemBoxRect(const Window* w) {
  RECT box = {0, 0, 0, 0};
  if (!HasCaption(w->style) || !(w->style & WS_SYSMENU)) return box;
  RECT cap = CaptionRect(w);
  SetRect(&box, cap.left, cap.top, cap.left + GetSystemMetrics(SM_CXSIZE), cap.bottom);
  RECT screen = ScreenRect(w);
  OffsetRect(&box, screen.left, screen.top);
  return box;
}

void DrawFrame(Window* w) {
  w->frameDirty = false;
  int frame = FrameThickness(w->style, w->exStyle);
  bool caption = HasCaption(w->style);
  if (frame == 0 && !caption) return;
  HDC dc = GetWindowDC(w->handle);
  if (dc == nullptr) return;
  int width = w->rect.right - w->rect.left, height = w->rect.bottom - w->rect.top;
  RECT all = {0, 0, width, height};
  bool active = IsActiveFrame(w);
  if (w->style & WS_THICKFRAME) {
    COLORREF border = GetSysColor(active ? 10 /* COLOR_ACTIVEBORDER */ : 11);
    for (int i = 1; i < frame - 1; ++i) Frame(dc, {i, i, width - i, height - i}, border);
    Frame(dc, all, RGB(0, 0, 0));
    Frame(dc, {frame - 1, frame - 1, width - frame + 1, height - frame + 1}, RGB(0, 0, 0));
  } else if (frame > 1) {
    COLORREF band = active ? GetSysColor(COLOR_ACTIVECAPTION) : GetSysColor(11);
    for (int i = 1; i < frame - 1; ++i) Frame(dc, {i, i, width - i, height - i}, band);
    Frame(dc, all, RGB(0, 0, 0));
    Frame(dc, {frame - 1, frame - 1, width - frame + 1, height - frame + 1}, RGB(0, 0, 0));
  } else if (frame == 1) {
    Frame(dc, all, RGB(0, 0, 0));
  }
  if (caption) {
    RECT cap = CaptionRect(w);
    Fill(dc, cap.left, cap.top, cap.right, cap.bottom,
         GetSysColor(active ? COLOR_ACTIVECAPTION : 3 /* COLOR_INACTIVECAPTION */));
    Fill(dc, cap.left, cap.bottom, cap.right, cap.bottom + 1, RGB(0, 0, 0));
    RECT title = cap;
    if (w->style & WS_SYSMENU) {
      RECT box = {cap.left, cap.top, cap.left + GetSystemMetrics(SM_CXSIZE), cap.bottom};
      DrawSystemBox(dc, box);
      title.left = box.right + 1;
    }
    int boxWidth = GetSystemMetrics(SM_CXSIZE);
    if (w->style & WS_MAXIMIZEBOX) {
      RECT box = {title.right - boxWidth, cap.top, title.right, cap.bottom};
      DrawSizeBox(dc, box, w->maximized ? kRestoreBox : kMaximizeBox);
      title.right = box.left - 1;
    }
    if (w->style & WS_MINIMIZEBOX) {
      RECT box = {title.right - boxWidth, cap.top, title.right, cap.bottom};
      DrawSizeBox(dc, box, kMinimizeBox);
      title.right = box.left - 1;
    }
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(active ? COLOR_CAPTIONTEXT : 19 /* COLOR_INACTIVECAPTIONTEXT */));
    HGDIOBJ old = SelectObject(dc, GetStockObject(SYSTEM_FONT));
    DrawText(dc, w->text.c_str(), -1, &title, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, old);
  }
  ReleaseDC(w->handle, dc);
}

int HitTest(Window* w, POINT pt) {
  RECT whole = ScreenRect(w);
  if (!PtInRect(&whole, pt)) return kHitNowhere;
  RECT client = ScreenClient(w);
  if (PtInRect(&client, pt)) return kHitClient;
  RECT box = SystemBoxRect(w);
  if (PtInRect(&box, pt)) return kHitSysMenu;
  if (HasCaption(w->style)) {
    RECT cap = CaptionRect(w);
    OffsetRect(&cap, whole.left, whole.top);
    if (PtInRect(&cap, pt)) return kHitCaption;
  }
  return kHitBorder;
}

// ---- The system menu --------------------------------------------------------
//
// A popup below the system-menu box with one item, "&Close  Alt+F4". It runs
// its own modal loop with the mouse captured, as the platform's menus do: the
// press on the box opens it and its release leaves it open (releasing on the
// item chooses it); a click on the item (or Enter, or C) sends WM_SYSCOMMAND
// SC_CLOSE to the window; a second press on the box closes the menu, or,
// within the double-click time, the window (the double click on the box);
// a press anywhere else, or Escape, dismisses it.

namespace {

struct MenuData : WindowData {
  HWND target = nullptr;  // the window whose menu this is
  bool done = false;      // the menu has been chosen from or dismissed
  bool chosen = false;    // Close was chosen
  bool pressed = false;   // a press came since the menu opened (the opening one does not count)
};

MenuData* MenuOf(HWND hwnd) {
  Window* w = Find(hwnd);
  return w ? static_cast<MenuData*>(w->data.get()) : nullptr;
}

const char kCloseItem[] = "&Close\tAlt+F4";
constexpr int kMenuMargin = 8;          // pixels left and right of the item's text

}  // namespace

LRESULT CALLBACK MenuWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  MenuData* menu = MenuOf(hwnd);
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      RECT rc;
      GetClientRect(hwnd, &rc);
      FillRect(dc, &rc, SolidBrush(GetSysColor(COLOR_HIGHLIGHT)));
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, GetSysColor(14 /* COLOR_HIGHLIGHTTEXT */));
      SelectObject(dc, GetStockObject(SYSTEM_FONT));
      InflateRect(&rc, -kMenuMargin, 0);
      DrawText(dc, kCloseItem, -1, &rc, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_EXPANDTABS);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (menu) menu->pressed = true;
      return 0;
    case WM_LBUTTONUP: {
      RECT rc;
      GetClientRect(hwnd, &rc);
      POINT pt = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      if (menu && PtInRect(&rc, pt)) menu->chosen = menu->done = true;
      // The release of the press that opened the menu leaves it open.
      else if (menu && menu->pressed) menu->done = true;
      return 0;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      if (menu && (wParam == VK_ESCAPE || wParam == VK_MENU)) menu->done = true;
      if (menu && (wParam == VK_RETURN || wParam == 'C')) menu->chosen = menu->done = true;
      return 0;
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

void RunSystemMenu(Window* w, bool byMouse) {
  HWND target = w->handle;
  RECT box = SystemBoxRect(w);
  // As wide as the item is drawn (its tab expanded), with the margins of
  // WM_PAINT and the border.
  HDC dc = GetDC(nullptr);
  SelectObject(dc, GetStockObject(SYSTEM_FONT));
  RECT item = {0, 0, 0, 0};
  DrawText(dc, kCloseItem, -1, &item, DT_LEFT | DT_SINGLELINE | DT_EXPANDTABS | DT_CALCRECT);
  ReleaseDC(nullptr, dc);
  int width = item.right + 2 * kMenuMargin + 2, height = item.bottom + 6;
  HWND hwnd = CreateWindowEx(0, kMenuClass, "", WS_POPUP | WS_BORDER, box.left, box.bottom + 1,
                             width, height, target, nullptr, nullptr, nullptr);
  Window* mw = Find(hwnd);
  if (mw == nullptr) return;
  auto data = std::make_unique<MenuData>();
  MenuData* menu = data.get();
  menu->target = target;
  mw->data = std::move(data);
  HWND oldFocus = Focus();
  ShowWindow(hwnd, SW_SHOWNA);
  UpdateWindow(hwnd);
  SetCaptureWindow(hwnd);
  // Keys go to the menu while it is open.
  SetFocus(nullptr);
  W16_TRACE("user", "system menu of %p open", static_cast<void*>(target));
  ModalDepth()++;
  DWORD opened = LastPressTime();  // the press on the box, when the mouse opened it
  bool closeWindow = false;        // the second press on the box was a double click
  while (!menu->done && Find(hwnd) && Find(target)) {
    MSG m;
    if (!GetMessage(&m, nullptr, 0, 0)) {
      PostQuitMessage(static_cast<int>(m.wParam));
      break;
    }
    // Every press comes to the menu (it has the capture); one outside it
    // ends the menu, and on the box within the double-click time the window.
    bool press = m.message == WM_LBUTTONDOWN || m.message == WM_LBUTTONDBLCLK ||
                 m.message == WM_NCLBUTTONDOWN || m.message == WM_NCLBUTTONDBLCLK;
    RECT menuRect = ScreenRect(mw);
    if (press && !PtInRect(&menuRect, m.pt)) {
      closeWindow = byMouse && PtInRect(&box, m.pt) && LastPressTime() - opened <= kDoubleClickMs;
      menu->done = true;
      break;
    }
    if ((m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN) && m.hwnd != hwnd) m.hwnd = hwnd;
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
  ModalDepth()--;
  bool chosen = (Find(hwnd) && menu->chosen) || closeWindow;
  if (Capture() == hwnd) SetCaptureWindow(nullptr);
  DestroyWindow(hwnd);
  if (Find(oldFocus)) SetFocus(oldFocus);
  if (chosen && Find(target)) {
    W16_TRACE("user", "system menu Close of %p", static_cast<void*>(target));
    SendMessage(target, WM_SYSCOMMAND, SC_CLOSE, 0);
  }
}

}  // namespace user
}  // namespace w16
