// describe.cpp - the plain description of a window (describe.h), made from
// the window system's records: the dialog's data, each child's class and
// style, the focus, and the texts a control of the program's class drew.
#include "user/describe.h"

#include "gdi/windowdc.h"
#include "user/controls.h"
#include "user/dialog.h"
#include "user/wnd.h"

namespace w16 {
namespace {

// Class names are compared exactly, in lower case. A button that is not a push button counts as
// Picture, so its text gets no mnemonic.
ControlView::Kind KindOf(const user::Window* c) {
  const std::string& cls = c->cls->name;
  if (cls == "button") return user::IsPushButton(c->style) ? ControlView::Button : ControlView::Picture;
  if (cls == "edit") return ControlView::Edit;
  if (cls == "static") {
    // The low four bits hold the static's type as a number, not as flags: SS_ICON is 3, which
    // fails all three tests and gives Picture.
    DWORD kind = c->style & 0x0F;
    bool text = kind <= SS_RIGHT || kind == SS_SIMPLE || kind == SS_LEFTNOWORDWRAP;
    return text ? ControlView::Text : ControlView::Picture;
  }
  return ControlView::Other;
}

}  // namespace

bool DescribeWindow(HWND hwnd, WindowView* view) {
  user::Window* w = user::Find(hwnd);
  if (w == nullptr) return false;
  WindowView v;
  v.handle = hwnd;
  // Null for a window without dialog data, which leaves the dialog fields false and the template
  // id 0.
  user::DialogData* d = user::DialogOf(w);
  v.dialog = d != nullptr;
  v.box = d != nullptr && d->isBox;
  v.modal = d != nullptr && d->modal;
  v.templateId = d != nullptr ? d->templateId : 0;
  v.caption = w->text;
  v.rect = user::ScreenRect(w);
  v.systemBox = user::SystemBoxRect(w);
  for (HWND h : w->children) {
    user::Window* c = user::Find(h);
    if (c == nullptr || !(c->style & WS_VISIBLE)) continue;
    ControlView cv;
    cv.kind = KindOf(c);
    cv.id = c->id == 0xFFFF ? -1 : c->id;
    if (cv.kind == ControlView::Other) {
      cv.text = DrawnText(h);
    } else {
      char text[1024];
      // Text beyond 1023 characters is cut to leave room for the terminator.
      GetWindowText(h, text, sizeof text);
      cv.text = text;
    }
    // SS_NOPREFIX is a static style, so its bit is tested for Text only; an edit's '&' stays a
    // plain character.
    cv.mnemonics = cv.kind == ControlView::Button ||
                   (cv.kind == ControlView::Text && !(c->style & SS_NOPREFIX));
    cv.mnemonic = cv.mnemonics ? user::Mnemonic(cv.text.c_str()) : 0;
    cv.enabled = !(c->style & WS_DISABLED);
    // DrawAsDefault rewrites these style bits as the focus moves, so this follows the drawn
    // outline, not the dialog's defId.
    cv.isDefault = cv.kind == ControlView::Button && (c->style & 0x0F) == BS_DEFPUSHBUTTON;
    cv.focused = user::Focus() == h;
    cv.rect = user::ScreenRect(c);
    v.controls.push_back(cv);
  }
  *view = v;
  return true;
}

std::vector<HWND> ShownDialogs() {
  std::vector<HWND> out;
  for (HWND h : user::TopLevels()) {
    user::Window* w = user::Find(h);
    if (w != nullptr && user::IsDialog(w) && user::ReallyVisible(w) && !w->destroying) out.push_back(h);
  }
  return out;
}

std::string FrameCaption() {
  for (HWND h : user::TopLevels()) {
    user::Window* w = user::Find(h);
    // The owner test passes over owned dialogs that may lie in front of the frame.
    if (w != nullptr && w->owner == nullptr && user::HasCaption(w->style) && user::ReallyVisible(w) &&
        !w->destroying)
      return w->text;
  }
  return "";
}

std::string ShownText(const std::string& text, bool mnemonics) {
  if (!mnemonics) return text;
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // Stepping past the '&' lets the next character be copied unexamined: "A&&B" gives "A&B" and
    // "E&xit" gives "Exit". A lone '&' at the end is dropped.
    if (text[i] == '&' && i + 1 < text.size()) ++i;
    else if (text[i] == '&') break;
    out += text[i];
  }
  return out;
}

}  // namespace w16
