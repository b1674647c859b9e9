// static.cpp - the "static" class: text (SS_LEFT with word wrap,
// SS_LEFTNOWORDWRAP, SS_CENTER, SS_RIGHT, SS_SIMPLE; SS_NOPREFIX shows '&'
// as it is), icons (SS_ICON, set by the dialog manager from the template's
// ordinal with STM_SETICON; the control takes the icon's size), and the
// rectangles and frames used as rules (SS_BLACKFRAME, SS_BLACKRECT and the
// grey and white ones).
//
// Text is drawn with DrawText over the brush the parent gives for
// WM_CTLCOLOR. A text change in a shown dialog is recorded in the transcript.
// MeasureControlText (layer.h) lays a text out as Paint would, for the
// package tool's check that a package's texts fit their controls.
#include <algorithm>

#include "user/transcript.h"
#include "user/controls.h"
#include "user/dialog.h"
#include "w16/layer.h"

namespace w16 {
namespace user {
namespace {

struct StaticData : WindowData {
  HICON icon = nullptr;  // SS_ICON: the icon shown; null for none
};

StaticData* DataOf(Window* w) {
  if (w->data == nullptr) w->data = std::make_unique<StaticData>();
  return static_cast<StaticData*>(w->data.get());
}

}  // namespace

UINT TextFormat(DWORD style) {
  UINT format = DT_EXPANDTABS;
  switch (style & 0x0F) {
    case SS_CENTER: format |= DT_CENTER | DT_WORDBREAK; break;
    case SS_RIGHT: format |= DT_RIGHT | DT_WORDBREAK; break;
    case SS_LEFTNOWORDWRAP: format |= DT_LEFT; break;
    case SS_SIMPLE: format |= DT_LEFT | DT_SINGLELINE; break;
    default: format |= DT_LEFT | DT_WORDBREAK; break;
  }
  if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
  return format;
}

namespace {

void Paint(Window* w, HDC dc) {
  RECT rc;
  GetClientRect(w->handle, &rc);
  DWORD kind = w->style & 0x0F;
  switch (kind) {
    case SS_BLACKRECT: FillRect(dc, &rc, SolidBrush(RGB(0, 0, 0))); return;
    case SS_GRAYRECT: FillRect(dc, &rc, SolidBrush(GetSysColor(COLOR_BTNSHADOW))); return;
    case SS_WHITERECT: FillRect(dc, &rc, SolidBrush(RGB(255, 255, 255))); return;
    case SS_BLACKFRAME: FrameRect(dc, &rc, SolidBrush(RGB(0, 0, 0))); return;
    case SS_GRAYFRAME: FrameRect(dc, &rc, SolidBrush(GetSysColor(COLOR_BTNSHADOW))); return;
    case SS_WHITEFRAME: FrameRect(dc, &rc, SolidBrush(RGB(255, 255, 255))); return;
    default: break;
  }
  HBRUSH brush = nullptr;
  if (w->parent != nullptr)
    brush = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(
        SendMessage(w->parent, WM_CTLCOLOR, static_cast<WPARAM>(reinterpret_cast<uintptr_t>(dc)),
                    MAKELPARAM(reinterpret_cast<uintptr_t>(w->handle), 6 /* CTLCOLOR_STATIC */))));
  if (brush == nullptr) brush = SolidBrush(GetSysColor(COLOR_WINDOW));
  FillRect(dc, &rc, brush);
  if (kind == SS_ICON) {
    StaticData* d = DataOf(w);
    if (d->icon != nullptr) DrawIcon(dc, 0, 0, d->icon);
    return;
  }
  SetBkMode(dc, TRANSPARENT);
  if (w->style & WS_DISABLED) SetTextColor(dc, GetSysColor(17 /* COLOR_GRAYTEXT */));
  SelectObject(dc, reinterpret_cast<HGDIOBJ>(ControlFont(w)));
  DrawText(dc, w->text.c_str(), -1, &rc, TextFormat(w->style));
}

}  // namespace

LRESULT CALLBACK StaticWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* w = Find(hwnd);
  if (w == nullptr) return 0;
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      if (dc != nullptr) Paint(w, dc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;  // Paint fills the whole control
    case WM_GETDLGCODE:
      return DLGC_STATIC;
    case WM_SETTEXT: {
      std::string before = w->text;
      DefWindowProc(hwnd, msg, wParam, lParam);
      w = Find(hwnd);
      if (w == nullptr) return TRUE;
      if (w->text != before) {
        Window* dlg = Find(w->parent);
        DialogData* d = DialogOf(dlg);
        if (d != nullptr && !d->isBox && ReallyVisible(w))
          TranscriptLine("text " + std::to_string(d->templateId) + " " +
                         std::to_string(w->id == 0xFFFF ? -1 : w->id) + " " +
                         TranscriptQuote(w->text));
        InvalidateRect(hwnd, nullptr, TRUE);
      }
      return TRUE;
    }
    case WM_ENABLE:
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case STM_SETICON: {
      StaticData* d = DataOf(w);
      HICON old = d->icon;
      d->icon = reinterpret_cast<HICON>(static_cast<uintptr_t>(wParam));
      if ((w->style & 0x0F) == SS_ICON && d->icon != nullptr) {
        // The control takes the icon's size, as the platform sizes it.
        MoveWindow(hwnd, w->rect.left, w->rect.top, GetSystemMetrics(SM_CXICON),
                   GetSystemMetrics(SM_CYICON), TRUE);
      }
      InvalidateRect(hwnd, nullptr, TRUE);
      return static_cast<LRESULT>(reinterpret_cast<uintptr_t>(old));
    }
    case STM_GETICON:
      return static_cast<LRESULT>(reinterpret_cast<uintptr_t>(DataOf(w)->icon));
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

}  // namespace user

bool MeasureControlText(HWND control, const char* text, TextFit* fit) {
  user::Window* w = user::Find(control);
  if (w == nullptr || w->cls->name != "static") return false;
  DWORD kind = w->style & 0x0F;
  if (kind > SS_RIGHT && kind != SS_SIMPLE && kind != SS_LEFTNOWORDWRAP) return false;
  RECT client;
  GetClientRect(control, &client);
  HDC dc = GetDC(control);
  if (dc == nullptr) return false;
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(user::ControlFont(w)));
  TEXTMETRIC tm;
  GetTextMetrics(dc, &tm);
  UINT format = user::TextFormat(w->style);
  RECT need = {0, 0, client.right, 0};
  int height = DrawText(dc, text, -1, &need, format | DT_CALCRECT);
  // The widest word: word wrap never breaks one, so it is cut when wider.
  fit->widest = 0;
  std::string all = text;
  size_t at = 0;
  while (at < all.size()) {
    size_t end = all.find_first_of(" \t\r\n", at);
    if (end == std::string::npos) end = all.size();
    if (end > at) {
      RECT word = {0, 0, 0, 0};
      DrawText(dc, all.c_str() + at, static_cast<int>(end - at), &word,
               (format & (DT_NOPREFIX | DT_EXPANDTABS)) | DT_SINGLELINE | DT_CALCRECT);
      fit->widest = std::max(fit->widest, static_cast<int>(word.right));
    }
    at = end + 1;
  }
  if (!(format & DT_WORDBREAK)) fit->widest = need.right;
  SelectObject(dc, old);
  ReleaseDC(control, dc);
  int lineHeight = tm.tmHeight > 0 ? tm.tmHeight : 1;
  fit->linesNeeded = height / lineHeight;
  fit->linesShown = client.bottom / lineHeight;
  fit->width = client.right;
  return true;
}

}  // namespace w16
