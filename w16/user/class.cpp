// class.cpp - window classes: RegisterClass, UnregisterClass, GetClassInfo,
// GetClassName, and the built-in classes "button", "edit", "static" and the
// dialog class.
//
// Class names are compared without regard to case, as the platform does.
// The built-in classes exist from the first use after start or reset and
// cannot be unregistered. Extra class bytes are accepted but nothing reads
// them (the program asks for none).
#include <strings.h>

#include <cstring>

#include <list>

#include "user/controls.h"
#include "user/wnd.h"
#include "w16/layer.h"

namespace w16 {
namespace user {
namespace {

struct ClassState {
  std::list<WindowClass> classes;  // stable addresses: windows point at them
  bool systemMade = false;         // the built-in classes are registered
};

ClassState& State() {
  static ClassState state;
  return state;
}

WindowClass* AddClass(const WNDCLASS& wc, bool system) {
  ClassState& state = State();
  state.classes.emplace_back();
  WindowClass& cls = state.classes.back();
  cls.name = wc.lpszClassName;
  cls.info = wc;
  cls.info.lpszClassName = cls.name.c_str();
  cls.info.lpszMenuName = nullptr;
  cls.system = system;
  return &cls;
}

void AddSystemClass(const char* name, WNDPROC proc, UINT style, int extra, int color) {
  WNDCLASS wc = {};
  wc.style = style;
  wc.lpfnWndProc = proc;
  wc.cbWndExtra = extra;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = color < 0 ? nullptr : reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(color + 1));
  wc.lpszClassName = name;
  AddClass(wc, true);
}

// Whether the class brush is an object the class owns: null and COLOR_x + 1
// values (up to 0x20, as painting reads them) name no object, and the stock
// objects are everybody's.
bool OwnedBrush(HBRUSH brush) {
  if (reinterpret_cast<uintptr_t>(brush) <= 0x20) return false;
  for (int stock = WHITE_BRUSH; stock <= SYSTEM_FIXED_FONT; ++stock)
    if (GetStockObject(stock) == reinterpret_cast<HGDIOBJ>(brush)) return false;
  return true;
}

}  // namespace

void ResetClassTable() {
  State().classes.clear();
  State().systemMade = false;
}

void EnsureSystemClasses() {
  ClassState& state = State();
  if (state.systemMade) return;
  state.systemMade = true;
  AddSystemClass("button", ButtonWndProc, CS_DBLCLKS, 0, -1);
  AddSystemClass("edit", EditWndProc, CS_DBLCLKS, 0, COLOR_WINDOW);
  AddSystemClass("static", StaticWndProc, 0, 0, -1);
  AddSystemClass(kDialogClass, DefDlgProc, CS_SAVEBITS, 30, COLOR_WINDOW);
  AddSystemClass(kMenuClass, MenuWndProc, CS_SAVEBITS, 0, COLOR_WINDOW);
}

WindowClass* FindClass(LPCSTR name) {
  EnsureSystemClasses();
  if (name == nullptr) return nullptr;
  for (WindowClass& cls : State().classes) {
    if (IS_INTRESOURCE(name)) continue;  // atoms are not kept apart from names here
    if (strcasecmp(cls.name.c_str(), name) == 0) return &cls;
  }
  return nullptr;
}

}  // namespace user
}  // namespace w16

using namespace w16;
using namespace w16::user;

// RegisterClass: fails (0) for a null name or window procedure, and for a
// name that is already registered; the platform gives an atom, we give a
// number from 0xC000 up that nothing else reads.
ATOM WINAPI RegisterClass(const WNDCLASS FAR* lpwc) {
  if (lpwc == nullptr || lpwc->lpszClassName == nullptr || IS_INTRESOURCE(lpwc->lpszClassName) ||
      lpwc->lpfnWndProc == nullptr || lpwc->cbWndExtra < 0 || lpwc->cbClsExtra < 0) {
    W16_TRACE("user", "RegisterClass(bad) = 0");
    return 0;
  }
  if (FindClass(lpwc->lpszClassName) != nullptr) {
    W16_TRACE("user", "RegisterClass(\"%s\") = 0 (exists)", lpwc->lpszClassName);
    return 0;
  }
  AddClass(*lpwc, false);
  ATOM atom = static_cast<ATOM>(0xC000 + State().classes.size());
  W16_TRACE("user", "RegisterClass(\"%s\", extra %d) = 0x%04X", lpwc->lpszClassName,
            lpwc->cbWndExtra, atom);
  return atom;
}

// UnregisterClass: FALSE for a class that is not registered, a built-in
// class, or one that still has windows; the platform refuses those too.
// Unregistering deletes the class brush, as the platform does (programs do
// not delete it themselves), unless it is a system colour or a stock object.
BOOL WINAPI UnregisterClass(LPCSTR lpszClassName, HINSTANCE hinst) {
  WindowClass* cls = FindClass(lpszClassName);
  BOOL ok = cls != nullptr && !cls->system && cls->windows == 0;
  if (ok) {
    if (OwnedBrush(cls->info.hbrBackground))
      DeleteObject(reinterpret_cast<HGDIOBJ>(cls->info.hbrBackground));
    auto& classes = State().classes;
    for (auto it = classes.begin(); it != classes.end(); ++it) {
      if (&*it == cls) {
        classes.erase(it);
        break;
      }
    }
  }
  W16_TRACE("user", "UnregisterClass(\"%s\") = %d",
            IS_INTRESOURCE(lpszClassName) ? "#" : lpszClassName, ok);
  return ok;
}

// GetClassInfo: FALSE and the record untouched for an unknown class.
BOOL WINAPI GetClassInfo(HINSTANCE hinst, LPCSTR lpszClassName, LPWNDCLASS lpwc) {
  WindowClass* cls = FindClass(lpszClassName);
  if (cls == nullptr || lpwc == nullptr) return FALSE;
  *lpwc = cls->info;
  return TRUE;
}

// GetClassName: copies at most cchClassName - 1 characters and a zero; 0
// for a window that does not exist or a buffer of no size.
int WINAPI GetClassName(HWND hwnd, LPSTR lpszClassName, int cchClassName) {
  Window* w = Find(hwnd);
  if (w == nullptr || lpszClassName == nullptr || cchClassName <= 0) return 0;
  int n = static_cast<int>(w->cls->name.size());
  if (n > cchClassName - 1) n = cchClassName - 1;
  memcpy(lpszClassName, w->cls->name.data(), n);
  lpszClassName[n] = '\0';
  return n;
}
