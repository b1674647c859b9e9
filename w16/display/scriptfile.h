// scriptfile.h - the scripted user's file: one action a line (the actions
// are documented in script.h), read into records. Shared by the layer's
// scripted user and the Win32 build's, so that one script drives both.
//
// Rests on the standard library and the virtual-key values of windows.h only.
#pragma once

#include <string>
#include <vector>

namespace w16 {

enum class ActionKind {
  Click,         // press and release at a control's centre
  Type,          // characters as key presses
  Key,           // one key with modifiers
  Close,         // the system menu's Close
  Menu,          // one click on the system-menu box: the menu opens
  ExpectDialog,  // the active window is that dialog
  ExpectBox,     // a box holding that text is active
  Snap,          // the screen as PNG
  When,          // holds the next action until a control shows a text
};

struct ScriptAction {
  ActionKind kind = ActionKind::Click;
  int line = 0;          // line number in the script, for messages
  int id = -1;           // Click: control id (-1: by text); ExpectDialog/When: template id
  int control = 0;       // When: control id
  std::string text;      // Click by text, Type, Key name, ExpectBox, Snap file, When text
  std::string source;    // the line as written, for messages
  // A standing answer (`on dialog ID ACTION`, `on box ACTION`): a Click or a
  // Key taken whenever that window comes up, not in the script's order.
  enum Standing { Plain, OnDialog, OnBox } standing = Plain;
  int onTemplate = -1;   // OnDialog: the template id
};

// The lines of TEXT as actions; false with "line N: why: text" in *error.
bool ParseScript(const std::string& text, std::vector<ScriptAction>* out, std::string* error);

// The file PATH as actions; the error names the file.
bool ReadScriptFile(const char* path, std::vector<ScriptAction>* actions, std::string* error);

// A key name with Shift+, Ctrl+ and Alt+ before it: its virtual key and the
// character it types (0 for none); false when the name is unknown.
bool ParseKey(const std::string& spec, unsigned* vk, char* ch, bool* shift, bool* ctrl, bool* alt);

}  // namespace w16
