// edit.cpp - the "edit" class, single line: typing with ES_UPPERCASE and
// ES_LOWERCASE conversion as typed, the text limit (EM_LIMITTEXT, default
// 30000), ES_AUTOHSCROLL (without it, typing stops at the field's width),
// the caret and the selection (EM_SETSEL, EM_GETSEL, EM_REPLACESEL, Shift
// with the arrows), Backspace, Delete, Home, End, Left, Right; EN_CHANGE to
// the parent after every change. Multi-line editing is left out.
#include <cctype>
#include <cstring>

#include "user/controls.h"
#include "user/wnd.h"
#include "w16/layer.h"

namespace w16 {
namespace user {
namespace {

constexpr int kDefaultLimit = 30000;
constexpr int kMargin = 2;  // pixels between the border and the text

struct EditData : WindowData {
  std::string text;          // the field's text
  int limit = kDefaultLimit; // most characters that typing may give
  int anchor = 0;            // selection end that stays put (index into text)
  int caret = 0;             // selection end that moves, where the caret is
  int scroll = 0;            // index of the first character shown
  bool modified = false;     // EM_GETMODIFY
};

EditData* DataOf(Window* w) {
  if (w->data == nullptr) w->data = std::make_unique<EditData>();
  return static_cast<EditData*>(w->data.get());
}

int Width(Window* w, const std::string& s, int from, int to) {
  if (to <= from) return 0;
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(ControlFont(w)));
  DWORD extent = GetTextExtent(dc, s.c_str() + from, to - from);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return LOWORD(extent);
}

int ClientWidth(Window* w) { return w->client.right - w->client.left - 2 * kMargin; }

char Convert(Window* w, char c) {
  if (w->style & ES_UPPERCASE) {
    char s[2] = {c, 0};
    AnsiUpper(s);
    return s[0];
  }
  if (w->style & ES_LOWERCASE) {
    char s[2] = {c, 0};
    AnsiLower(s);
    return s[0];
  }
  return c;
}

void KeepCaretShown(Window* w, EditData* d) {
  if (d->caret < d->scroll) d->scroll = d->caret;
  while (d->scroll < d->caret && Width(w, d->text, d->scroll, d->caret) > ClientWidth(w))
    d->scroll++;
}

void Notify(Window* w, WORD code) {
  if (w->parent != nullptr)
    SendMessage(w->parent, WM_COMMAND, w->id, MAKELPARAM(reinterpret_cast<uintptr_t>(w->handle), code));
}

void Changed(Window* w, EditData* d) {
  d->modified = true;
  KeepCaretShown(w, d);
  HWND hwnd = w->handle;
  InvalidateRect(hwnd, nullptr, TRUE);
  Notify(w, EN_CHANGE);
}

void Moved(Window* w, EditData* d) {
  KeepCaretShown(w, d);
  InvalidateRect(w->handle, nullptr, TRUE);
}

// Replaces the selection with S (converted), as far as the limit and, for a
// field without ES_AUTOHSCROLL, the width allow. False when nothing fit.
bool Replace(Window* w, EditData* d, const std::string& s, bool typed) {
  int from = d->anchor < d->caret ? d->anchor : d->caret;
  int to = d->anchor < d->caret ? d->caret : d->anchor;
  std::string insert;
  for (char c : s) insert += typed ? Convert(w, c) : c;
  int room = d->limit - (static_cast<int>(d->text.size()) - (to - from));
  if (room < 0) room = 0;
  bool cut = false;
  if (static_cast<int>(insert.size()) > room) {
    insert.resize(room);
    cut = true;
  }
  std::string next = d->text.substr(0, from) + insert + d->text.substr(to);
  if (!(w->style & ES_AUTOHSCROLL))
    while (!insert.empty() && Width(w, next, 0, static_cast<int>(next.size())) > ClientWidth(w)) {
      insert.pop_back();
      next = d->text.substr(0, from) + insert + d->text.substr(to);
      cut = true;
    }
  if (cut) {
    MessageBeep(0);
    Notify(w, EN_MAXTEXT);
  }
  if (insert.empty() && from == to) return false;
  d->text = next;
  d->caret = d->anchor = from + static_cast<int>(insert.size());
  return true;
}

void Paint(Window* w, EditData* d, HDC dc) {
  RECT rc;
  GetClientRect(w->handle, &rc);
  FillRect(dc, &rc, SolidBrush(GetSysColor(COLOR_WINDOW)));
  SelectObject(dc, reinterpret_cast<HGDIOBJ>(ControlFont(w)));
  TEXTMETRIC tm = {};
  GetTextMetrics(dc, &tm);
  int y = (rc.bottom - tm.tmHeight) / 2;
  if (y < 0) y = 0;
  int from = d->anchor < d->caret ? d->anchor : d->caret;
  int to = d->anchor < d->caret ? d->caret : d->anchor;
  bool focused = Focus() == w->handle;
  int x = kMargin;
  int n = static_cast<int>(d->text.size());
  // Three runs: before, inside and after the selection (shown only with the focus).
  int cuts[4] = {d->scroll, from < d->scroll ? d->scroll : from, to < d->scroll ? d->scroll : to, n};
  if (!focused) cuts[1] = cuts[2] = n;
  for (int run = 0; run < 3; ++run) {
    int a = cuts[run], b = cuts[run + 1];
    if (b <= a) continue;
    bool selected = run == 1;
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    SetTextColor(dc, GetSysColor(selected ? 14 /* COLOR_HIGHLIGHTTEXT */ : COLOR_WINDOWTEXT));
    TextOut(dc, x, y, d->text.c_str() + a, b - a);
    x += Width(w, d->text, a, b);
  }
  if (focused && from == to) {
    int cx = kMargin + Width(w, d->text, d->scroll, d->caret);
    RECT caret = {cx, y, cx + 1, y + tm.tmHeight};
    FillRect(dc, &caret, SolidBrush(RGB(0, 0, 0)));
  }
}

}  // namespace

LRESULT CALLBACK EditWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* w = Find(hwnd);
  if (w == nullptr) return 0;
  EditData* d = DataOf(w);
  int n = static_cast<int>(d->text.size());
  switch (msg) {
    case WM_CREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCT*>(lParam);
      d->text = cs && cs->lpszName ? cs->lpszName : "";
      if (w->style & (ES_UPPERCASE | ES_LOWERCASE))
        for (char& c : d->text) c = Convert(w, c);
      return 0;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      if (dc != nullptr) Paint(w, d, dc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;
    case WM_GETDLGCODE:
      return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    case WM_SETTEXT: {
      const char* text = reinterpret_cast<const char*>(lParam);
      d->text = text != nullptr ? text : "";
      if (w->style & (ES_UPPERCASE | ES_LOWERCASE))
        for (char& c : d->text) c = Convert(w, c);
      d->anchor = d->caret = d->scroll = 0;
      d->modified = false;
      InvalidateRect(hwnd, nullptr, TRUE);
      Notify(w, EN_CHANGE);
      return TRUE;
    }
    case WM_GETTEXT: {
      char* out = reinterpret_cast<char*>(lParam);
      if (out == nullptr || wParam == 0) return 0;
      int count = n < static_cast<int>(wParam) - 1 ? n : static_cast<int>(wParam) - 1;
      memcpy(out, d->text.data(), count);
      out[count] = '\0';
      return count;
    }
    case WM_GETTEXTLENGTH:
      return n;
    case WM_CHAR: {
      unsigned char c = static_cast<unsigned char>(wParam);
      if (c == '\b') {
        if (d->anchor == d->caret && d->caret > 0) d->anchor = d->caret - 1;
        if (d->anchor != d->caret && Replace(w, d, "", false)) Changed(w, d);
        return 0;
      }
      if (c < ' ' || c == 0x7F) return 0;
      if (Replace(w, d, std::string(1, static_cast<char>(c)), true)) Changed(w, d);
      return 0;
    }
    case WM_KEYDOWN: {
      bool shift = ShiftDown();
      int caret = d->caret;
      switch (wParam) {
        case VK_LEFT: caret = caret > 0 ? caret - 1 : 0; break;
        case VK_RIGHT: caret = caret < n ? caret + 1 : n; break;
        case VK_HOME: caret = 0; break;
        case VK_END: caret = n; break;
        case VK_DELETE:
          if (d->anchor == d->caret && d->caret < n) d->caret++;
          if (d->anchor != d->caret && Replace(w, d, "", false)) Changed(w, d);
          return 0;
        default:
          return 0;
      }
      d->caret = caret;
      if (!shift) d->anchor = caret;
      Moved(w, d);
      return 0;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      InvalidateRect(hwnd, nullptr, TRUE);
      if (msg == WM_SETFOCUS) Notify(w, EN_SETFOCUS);
      else Notify(w, EN_KILLFOCUS);
      return 0;
    case WM_LBUTTONDOWN: {
      SetFocus(hwnd);
      int x = static_cast<short>(LOWORD(lParam)) - kMargin;
      int at = d->scroll;
      while (at < n && Width(w, d->text, d->scroll, at + 1) <= x) at++;
      d->anchor = d->caret = at;
      Moved(w, d);
      return 0;
    }
    case EM_SETSEL: {
      // Start in the low word, end in the high word; an end past the text
      // (0x7FFF, 0xFFFF) means the end; a start of 0xFFFF removes the
      // selection.
      int start = LOWORD(lParam), end = HIWORD(lParam);
      if (start == 0xFFFF) start = end = d->caret;
      if (start > n) start = n;
      if (end > n) end = n;
      d->anchor = start;
      d->caret = end;
      Moved(w, d);
      return 0;
    }
    case EM_GETSEL: {
      int from = d->anchor < d->caret ? d->anchor : d->caret;
      int to = d->anchor < d->caret ? d->caret : d->anchor;
      return MAKELONG(from, to);
    }
    case EM_REPLACESEL: {
      const char* text = reinterpret_cast<const char*>(lParam);
      if (Replace(w, d, text ? text : "", false)) Changed(w, d);
      return 0;
    }
    case EM_LIMITTEXT:
      // 0 gives the largest limit the field can hold.
      d->limit = wParam == 0 ? 0xFFFE : wParam;
      return 0;
    case EM_GETMODIFY:
      return d->modified;
    case EM_SETMODIFY:
      d->modified = wParam != 0;
      return 0;
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

}  // namespace user
}  // namespace w16
