// dialog.cpp - dialogs from templates: CreateDialog, CreateDialogParam,
// DialogBox, DialogBoxParam, EndDialog, GetDlgItem, GetDlgCtrlID,
// SetDlgItemText, GetDlgItemText, SendDlgItemMessage, MapDialogRect,
// GetDialogBaseUnits; the modal loop.
//
// Templates are the RT_DIALOG resources of the program's module, in the
// 16-bit binary layout that layer.h documents; every read is bounds-checked,
// so a damaged template makes creation fail (NULL, or -1 from DialogBox)
// and never reads past the resource. Dialog units come from the template's
// font (DS_SETFONT) or the system font; positions are relative to the
// owner's client area unless DS_ABSALIGN, and kept on the screen.
#include <cstring>

#include "user/transcript.h"
#include "user/controls.h"
#include "user/dialog.h"
#include "w16/layer.h"

namespace w16 {
namespace user {
namespace {

struct ItemTemplate {
  int x = 0, y = 0, cx = 0, cy = 0;
  WORD id = 0;
  DWORD style = 0;
  std::string cls;       // class name
  std::string text;      // text; empty when an ordinal is given
  int ordinal = -1;      // the icon's resource id when the text is an ordinal
  const BYTE* extra = nullptr;  // creation data
};

struct DialogTemplate {
  DWORD style = 0;
  int x = 0, y = 0, cx = 0, cy = 0;
  std::string cls;       // empty: the dialog class
  std::string caption;
  int pointSize = 0;     // DS_SETFONT only
  std::string face;
  std::vector<ItemTemplate> items;
};

// Reads the template's fields in order; any read past the end fails.
class TemplateReader {
 public:
  TemplateReader(const BYTE* data, size_t size) : data_(data), size_(size) {}
  bool Byte(BYTE* out) {
    if (at_ + 1 > size_) return false;
    *out = data_[at_++];
    return true;
  }
  bool Word(int* out) {
    if (at_ + 2 > size_) return false;
    *out = static_cast<int16_t>(data_[at_] | (data_[at_ + 1] << 8));
    at_ += 2;
    return true;
  }
  bool Dword(DWORD* out) {
    if (at_ + 4 > size_) return false;
    *out = data_[at_] | (data_[at_ + 1] << 8) | (data_[at_ + 2] << 16) |
           (static_cast<DWORD>(data_[at_ + 3]) << 24);
    at_ += 4;
    return true;
  }
  bool String(std::string* out) {
    const void* end = at_ < size_ ? memchr(data_ + at_, 0, size_ - at_) : nullptr;
    if (end == nullptr) return false;
    size_t n = static_cast<const BYTE*>(end) - (data_ + at_);
    out->assign(reinterpret_cast<const char*>(data_ + at_), n);
    at_ += n + 1;
    return true;
  }
  // A string, or 0xFF and a WORD ordinal (ORDINAL then gets it).
  bool NameOrOrdinal(std::string* out, int* ordinal) {
    if (at_ < size_ && data_[at_] == 0xFF) {
      at_++;
      int value;
      if (!Word(&value)) return false;
      *ordinal = static_cast<WORD>(value);
      out->clear();
      return true;
    }
    return String(out);
  }
  bool Skip(size_t n, const BYTE** where) {
    if (at_ + n > size_) return false;
    *where = data_ + at_;
    at_ += n;
    return true;
  }

 private:
  const BYTE* data_;
  size_t size_;
  size_t at_ = 0;
};

bool ParseTemplate(const BYTE* data, size_t size, DialogTemplate* t) {
  TemplateReader r(data, size);
  BYTE count;
  int ignored = -1;
  std::string menu;
  if (!r.Dword(&t->style) || !r.Byte(&count) || !r.Word(&t->x) || !r.Word(&t->y) ||
      !r.Word(&t->cx) || !r.Word(&t->cy) || !r.NameOrOrdinal(&menu, &ignored) ||
      !r.NameOrOrdinal(&t->cls, &ignored) || !r.String(&t->caption))
    return false;
  if (t->style & DS_SETFONT) {
    if (!r.Word(&t->pointSize) || !r.String(&t->face)) return false;
  }
  for (int i = 0; i < count; ++i) {
    ItemTemplate item;
    int id;
    BYTE kind, extraCount;
    if (!r.Word(&item.x) || !r.Word(&item.y) || !r.Word(&item.cx) || !r.Word(&item.cy) ||
        !r.Word(&id) || !r.Dword(&item.style) || !r.Byte(&kind))
      return false;
    item.id = static_cast<WORD>(id);
    static const char* const kPredefined[] = {"button", "edit", "static", "listbox", "scrollbar",
                                              "combobox"};
    if (kind >= 0x80 && kind <= 0x85) {
      item.cls = kPredefined[kind - 0x80];
    } else {
      std::string rest;
      if (!r.String(&rest)) return false;
      item.cls = std::string(1, static_cast<char>(kind)) + rest;
      if (kind == 0) item.cls.clear();
    }
    if (!r.NameOrOrdinal(&item.text, &item.ordinal) || !r.Byte(&extraCount) ||
        !r.Skip(extraCount, &item.extra))
      return false;
    if (extraCount == 0) item.extra = nullptr;
    t->items.push_back(item);
  }
  return true;
}

// The template's bytes, from the program's resources.
bool LoadTemplate(HINSTANCE hinst, LPCSTR name, const BYTE** data, size_t* size) {
  HRSRC res = FindResource(hinst, name, RT_DIALOG);
  if (res == nullptr) return false;
  HGLOBAL mem = LoadResource(hinst, res);
  if (mem == nullptr) return false;
  *data = static_cast<const BYTE*>(LockResource(mem));
  *size = SizeofResource(hinst, res);
  return *data != nullptr;
}

int ToPixels(int units, int base, int per) { return MulDiv(units, base, per); }

// Makes the dialog and its controls; sends WM_INITDIALOG. NULL on failure
// (the half-made dialog is destroyed).
HWND MakeDialog(HINSTANCE hinst, const DialogTemplate& t, int templateId, HWND owner,
                DLGPROC proc, LPARAM init, bool forceHidden) {
  HFONT font = nullptr;
  if (t.style & DS_SETFONT) {
    HDC screen = GetDC(nullptr);
    int height = -MulDiv(t.pointSize, GetDeviceCaps(screen, LOGPIXELSY), 72);
    ReleaseDC(nullptr, screen);
    font = CreateFont(height, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0,
                      VARIABLE_PITCH | FF_SWISS, t.face.c_str());
  }
  SIZE units = FontBaseUnits(font);
  DWORD style = t.style & ~(WS_VISIBLE | DS_SETFONT | DS_MODALFRAME | DS_ABSALIGN | DS_SYSMODAL |
                            DS_LOCALEDIT | DS_NOIDLEMSG);
  DWORD exStyle = (t.style & DS_MODALFRAME) ? WS_EX_DLGMODALFRAME : 0;
  if ((t.style & DS_MODALFRAME) && !(style & WS_CAPTION)) style |= WS_DLGFRAME;
  // The template gives the client area; the window adds its frame and caption.
  RECT rc = {ToPixels(t.x, units.cx, 4), ToPixels(t.y, units.cy, 8), 0, 0};
  rc.right = rc.left + ToPixels(t.cx, units.cx, 4);
  rc.bottom = rc.top + ToPixels(t.cy, units.cy, 8);
  int frame = FrameThickness(style, exStyle);
  InflateRect(&rc, frame, frame);
  if (HasCaption(style)) rc.top -= GetSystemMetrics(SM_CYCAPTION) - GetSystemMetrics(SM_CYBORDER);
  Window* ownerWindow = Find(owner);
  if (!(t.style & DS_ABSALIGN) && ownerWindow != nullptr && !(style & WS_CHILD)) {
    RECT oc = ScreenClient(ownerWindow);
    OffsetRect(&rc, oc.left, oc.top);
  }
  if (!(style & WS_CHILD)) {
    // Kept on the screen, as the platform moves a dialog that would leave it.
    if (rc.right > ScreenWidth()) OffsetRect(&rc, ScreenWidth() - rc.right, 0);
    if (rc.bottom > ScreenHeight()) OffsetRect(&rc, 0, ScreenHeight() - rc.bottom);
    if (rc.left < 0) OffsetRect(&rc, -rc.left, 0);
    if (rc.top < 0) OffsetRect(&rc, 0, -rc.top);
  }
  const char* cls = t.cls.empty() ? kDialogClass : t.cls.c_str();
  HWND dlg = CreateWindowEx(exStyle, cls, t.caption.c_str(), style, rc.left, rc.top,
                            rc.right - rc.left, rc.bottom - rc.top, owner, nullptr, hinst, nullptr);
  Window* w = Find(dlg);
  if (w == nullptr) {
    if (font) DeleteObject(reinterpret_cast<HGDIOBJ>(font));
    return nullptr;
  }
  auto d = std::make_unique<DialogData>();
  d->proc = proc;
  d->templateId = templateId;
  d->font = font;
  d->units = units;
  DialogData* data = d.get();
  w->data = std::move(d);
  w->templateId = templateId;
  if (font) SendMessage(dlg, WM_SETFONT, static_cast<WPARAM>(reinterpret_cast<uintptr_t>(font)), 0);
  for (const ItemTemplate& item : t.items) {
    int x = ToPixels(item.x, units.cx, 4), y = ToPixels(item.y, units.cy, 8);
    int cx = ToPixels(item.cx, units.cx, 4), cy = ToPixels(item.cy, units.cy, 8);
    HWND ctl = CreateWindowEx(0, item.cls.c_str(), item.text.c_str(), item.style | WS_CHILD, x, y,
                              cx, cy, dlg, reinterpret_cast<HMENU>(static_cast<uintptr_t>(item.id)),
                              hinst, const_cast<BYTE*>(item.extra));
    if (ctl == nullptr) {
      W16_TRACE("dialog", "control %u of class \"%s\" cannot be made", item.id, item.cls.c_str());
      DestroyWindow(dlg);
      return nullptr;
    }
    SendMessage(ctl, WM_SETFONT, static_cast<WPARAM>(reinterpret_cast<uintptr_t>(font)), 0);
    if (data->defId == 0 && Find(ctl)->cls->name == "button" && (item.style & 0x0F) == BS_DEFPUSHBUTTON)
      data->defId = static_cast<WORD>(item.id);
    if (item.ordinal >= 0 && (item.style & 0x0F) == SS_ICON && item.cls == "static")
      SendMessage(ctl, STM_SETICON,
                  static_cast<WPARAM>(reinterpret_cast<uintptr_t>(LoadIcon(hinst, MAKEINTRESOURCE(item.ordinal)))), 0);
  }
  HWND first = GetNextDlgTabItem(dlg, nullptr, FALSE);
  BOOL setFocus = TRUE;
  if (proc != nullptr)
    setFocus = proc(dlg, WM_INITDIALOG, static_cast<WPARAM>(reinterpret_cast<uintptr_t>(first)), init);
  if (!IsWindow(dlg)) return nullptr;
  W16_TRACE("dialog", "dialog %d made: %p", templateId, static_cast<void*>(dlg));
  if ((t.style & WS_VISIBLE) && !forceHidden) {
    ShowWindow(dlg, SW_SHOWNORMAL);
    if (!IsWindow(dlg)) return nullptr;
    UpdateWindow(dlg);
  }
  if (setFocus && IsWindow(dlg) && first != nullptr && Active() == dlg) FocusControl(first);
  else if (setFocus && IsWindow(dlg) && first != nullptr) Find(dlg)->lastFocus = first;
  return IsWindow(dlg) ? dlg : nullptr;
}

HWND CreateFromResource(HINSTANCE hinst, LPCSTR name, HWND owner, DLGPROC proc, LPARAM init,
                        bool forceHidden) {
  const BYTE* data;
  size_t size;
  int id = IS_INTRESOURCE(name) ? static_cast<int>(reinterpret_cast<uintptr_t>(name)) : 0;
  if (!LoadTemplate(hinst, name, &data, &size)) {
    W16_TRACE("dialog", "dialog %d: no template", id);
    return nullptr;
  }
  DialogTemplate t;
  if (!ParseTemplate(data, size, &t)) {
    W16_TRACE("dialog", "dialog %d: damaged template", id);
    return nullptr;
  }
  return MakeDialog(hinst, t, id, owner, proc, init, forceHidden);
}

}  // namespace

DialogData* DialogOf(const Window* w) {
  if (w == nullptr || w->data == nullptr) return nullptr;
  return dynamic_cast<DialogData*>(w->data.get());
}

DialogData* DialogOf(HWND hwnd) { return DialogOf(Find(hwnd)); }

bool IsDialog(const Window* w) { return DialogOf(w) != nullptr; }

SIZE DialogUnits(const Window* w) {
  DialogData* d = DialogOf(w);
  if (d != nullptr) return d->units;
  DWORD base = GetDialogBaseUnits();
  return {LOWORD(base), HIWORD(base)};
}

SIZE FontBaseUnits(HFONT font) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font ? reinterpret_cast<HGDIOBJ>(font) : GetStockObject(SYSTEM_FONT));
  static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  DWORD extent = GetTextExtent(dc, kLetters, 52);
  TEXTMETRIC tm = {};
  GetTextMetrics(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  SIZE units = {(LOWORD(extent) / 26 + 1) / 2, tm.tmHeight};
  if (units.cx <= 0) units.cx = 1;
  if (units.cy <= 0) units.cy = 1;
  return units;
}

int RunModalLoop(HWND dlg) {
  if (DialogData* d = DialogOf(dlg)) d->modal = true;
  ModalDepth()++;
  int result = -1;
  for (;;) {
    DialogData* d = DialogOf(dlg);
    if (d == nullptr) break;
    if (d->ended) {
      result = d->result;
      break;
    }
    if (!ModalStep(dlg)) break;
  }
  ModalDepth()--;
  return result;
}

void TranscriptShown(Window* w) {
  DialogData* d = DialogOf(w);
  if (d == nullptr || d->isBox) return;
  TranscriptLine("dialog " + std::to_string(d->templateId) + " " + TranscriptQuote(w->text) +
                 " shown");
  for (HWND h : w->children) {
    Window* c = Find(h);
    RECT rc = ScreenRect(c);
    char where[64];
    snprintf(where, sizeof where, " %d,%d %dx%d", rc.left, rc.top, rc.right - rc.left,
             rc.bottom - rc.top);
    int id = c->id == 0xFFFF ? -1 : c->id;
    char text[512];
    text[0] = '\0';
    GetWindowText(h, text, sizeof text);
    TranscriptLine("item " + std::to_string(d->templateId) + " " + std::to_string(id) + " " +
                   c->cls->name + " " + TranscriptQuote(text) + where);
  }
}

void PressButton(HWND dlg, HWND button) {
  Window* b = Find(button);
  if (b == nullptr) return;
  TranscriptLine("click " + std::to_string(b->id) + " " + TranscriptQuote(b->text));
  SendMessage(dlg, WM_COMMAND, b->id, MAKELPARAM(reinterpret_cast<uintptr_t>(button), BN_CLICKED));
}

}  // namespace user
}  // namespace w16

using namespace w16;
using namespace w16::user;

// CreateDialog / CreateDialogParam: the dialog, or NULL when the template is
// missing or damaged, a control cannot be made, or the procedure destroyed
// the dialog in WM_INITDIALOG. A template with WS_VISIBLE shows at once.
HWND WINAPI CreateDialog(HINSTANCE hinst, LPCSTR lpszDlgTemp, HWND hwndOwner, DLGPROC dlgprc) {
  return CreateDialogParam(hinst, lpszDlgTemp, hwndOwner, dlgprc, 0);
}

HWND WINAPI CreateDialogParam(HINSTANCE hinst, LPCSTR lpszDlgTemp, HWND hwndOwner, DLGPROC dlgprc,
                              LPARAM lParamInit) {
  HWND dlg = CreateFromResource(hinst, lpszDlgTemp, hwndOwner, dlgprc, lParamInit, false);
  W16_TRACE("dialog", "CreateDialog(%d) = %p",
            IS_INTRESOURCE(lpszDlgTemp) ? static_cast<int>(reinterpret_cast<uintptr_t>(lpszDlgTemp)) : 0,
            static_cast<void*>(dlg));
  return dlg;
}

// DialogBox / DialogBoxParam: -1 when the dialog cannot be made. The owner
// is disabled while the dialog runs (and enabled again after, when it was
// enabled before); the loop runs until EndDialog and gives its result.
int WINAPI DialogBox(HINSTANCE hinst, LPCSTR lpszDlgTemp, HWND hwndOwner, DLGPROC dlgprc) {
  return DialogBoxParam(hinst, lpszDlgTemp, hwndOwner, dlgprc, 0);
}

int WINAPI DialogBoxParam(HINSTANCE hinst, LPCSTR lpszDlgTemp, HWND hwndOwner, DLGPROC dlgprc,
                          LPARAM lParamInit) {
  HWND owner = hwndOwner ? TopOf(Find(hwndOwner)) ? TopOf(Find(hwndOwner))->handle : nullptr : nullptr;
  HWND dlg = CreateFromResource(hinst, lpszDlgTemp, owner, dlgprc, lParamInit, true);
  int id = IS_INTRESOURCE(lpszDlgTemp) ? static_cast<int>(reinterpret_cast<uintptr_t>(lpszDlgTemp)) : 0;
  if (dlg == nullptr) {
    W16_TRACE("dialog", "DialogBox(%d) = -1", id);
    return -1;
  }
  bool disabledOwner = owner != nullptr && IsWindowEnabled(owner);
  if (disabledOwner) EnableWindow(owner, FALSE);
  DialogData* d = DialogOf(dlg);
  if (d != nullptr && !d->ended) {
    HWND focusTo = Find(dlg)->lastFocus;
    ShowWindow(dlg, SW_SHOWNORMAL);
    UpdateWindow(dlg);
    if (Find(focusTo) != nullptr) FocusControl(focusTo);
  }
  int result = RunModalLoop(dlg);
  if (disabledOwner && IsWindow(owner)) EnableWindow(owner, TRUE);
  if (IsWindow(owner) && IsWindowVisible(owner)) SetActiveWindow(owner);
  DestroyWindow(dlg);
  TranscriptLine("result " + std::to_string(id) + " " + std::to_string(result));
  W16_TRACE("dialog", "DialogBox(%d) = %d", id, result);
  return result;
}

// EndDialog: marks the dialog ended with the result; a modal loop returns
// it, and a modal dialog is hidden at once. Nothing for a window that is
// not a dialog.
void WINAPI EndDialog(HWND hwndDlg, int nResult) {
  DialogData* d = DialogOf(hwndDlg);
  if (d == nullptr) return;
  W16_TRACE("dialog", "EndDialog(%p, %d)", static_cast<void*>(hwndDlg), nResult);
  d->ended = true;
  d->result = nResult;
}

// GetDlgItem: the child with that id; NULL when none (or a bad dialog).
HWND WINAPI GetDlgItem(HWND hwndDlg, int idControl) {
  Window* w = Find(hwndDlg);
  if (w == nullptr) return nullptr;
  for (HWND h : w->children)
    if (Find(h)->id == static_cast<WORD>(idControl)) return h;
  return nullptr;
}

int WINAPI GetDlgCtrlID(HWND hwnd) {
  Window* w = Find(hwnd);
  return w != nullptr && w->parent != nullptr ? w->id : 0;
}

// SetDlgItemText / GetDlgItemText: as SetWindowText and GetWindowText on
// the control; a missing control gives 0 and an empty buffer.
void WINAPI SetDlgItemText(HWND hwndDlg, int idControl, LPCSTR lpsz) {
  SetWindowText(GetDlgItem(hwndDlg, idControl), lpsz);
}

int WINAPI GetDlgItemText(HWND hwndDlg, int idControl, LPSTR lpsz, int cbMax) {
  HWND ctl = GetDlgItem(hwndDlg, idControl);
  if (ctl == nullptr) {
    if (lpsz != nullptr && cbMax > 0) lpsz[0] = '\0';
    return 0;
  }
  return GetWindowText(ctl, lpsz, cbMax);
}

LRESULT WINAPI SendDlgItemMessage(HWND hwndDlg, int idControl, UINT uMsg, WPARAM wParam,
                                  LPARAM lParam) {
  return SendMessage(GetDlgItem(hwndDlg, idControl), uMsg, wParam, lParam);
}

// MapDialogRect: dialog units to pixels with the dialog's base units
// (x * cx / 4, y * cy / 8); a window that is not a dialog leaves the
// rectangle as it is.
void WINAPI MapDialogRect(HWND hwndDlg, LPRECT lprc) {
  DialogData* d = DialogOf(hwndDlg);
  if (d == nullptr || lprc == nullptr) return;
  lprc->left = MulDiv(lprc->left, d->units.cx, 4);
  lprc->right = MulDiv(lprc->right, d->units.cx, 4);
  lprc->top = MulDiv(lprc->top, d->units.cy, 8);
  lprc->bottom = MulDiv(lprc->bottom, d->units.cy, 8);
}

// GetDialogBaseUnits: the system font's base units, width in the low word.
DWORD WINAPI GetDialogBaseUnits(void) {
  SIZE units = FontBaseUnits(nullptr);
  return static_cast<DWORD>(MAKELONG(units.cx, units.cy));
}
