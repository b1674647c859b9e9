// describe.h - a window as a person sees it, in plain terms: its caption,
// what kind of window it is, and its visible controls with their texts,
// places and states. The displays and the scripted user read windows through
// this description, never through the window system's own records.
#pragma once

#include <string>
#include <vector>

#include "w16/windows.h"

namespace w16 {

struct ControlView {
  enum Kind {
    Text,     // a static text
    Edit,     // an edit field
    Button,   // a push button
    Picture,  // an icon, a frame or a rule: nothing to read
    Other,    // a control of the program's own class (the gauge)
  };
  Kind kind = Other;
  int id = -1;             // the control id; -1 for none (0xFFFF)
  std::string text;        // its text; for Other, the text it last drew
  bool mnemonics = false;  // a '&' in TEXT marks the mnemonic that follows
  char mnemonic = 0;       // that letter, upper case; 0 for none
  bool enabled = true;
  bool isDefault = false;  // a push button drawn as the default
  bool focused = false;
  RECT rect = {};          // on the screen
};

struct WindowView {
  HWND handle = nullptr;
  bool dialog = false;  // made by CreateDialog or DialogBox, or a message box
  bool box = false;     // a message box
  bool modal = false;   // its modal loop runs (DialogBox, MessageBox)
  int templateId = 0;   // the dialog's template id; 0 for none
  std::string caption;
  RECT rect = {};       // on the screen
  RECT systemBox = {};  // the system-menu box on the screen; empty for none
  std::vector<ControlView> controls;  // the visible controls, in template order
};

// Fills VIEW for the window HWND; false (VIEW untouched) for no window.
bool DescribeWindow(HWND hwnd, WindowView* view);

// The visible dialogs and message boxes, front of the z-order first.
std::vector<HWND> ShownDialogs();

// The caption of the program's frame window: the frontmost visible top-level
// window that has a caption and no owner; "" when there is none.
std::string FrameCaption();

// TEXT as shown: with MNEMONICS, "&x" shows x and "&&" one ampersand.
std::string ShownText(const std::string& text, bool mnemonics);

}  // namespace w16
