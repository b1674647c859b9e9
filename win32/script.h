// script.h - the scripted user of the Win32 build: W16_SCRIPT names a file
// in the scripted user's format of the layer (one action a line: click ID,
// click "Text", type TEXT, key NAME, close, expect dialog ID, expect box
// "text", when ID CONTROL "text"), taken inside the program's own thread
// when it waits for input in a modal dialog or box, or, for a `when`, when
// it pumps messages.
//
// It stops the run as the layer's does, with one line on standard error
// and the same exit statuses: 90 input is awaited and the script has ended,
// 91 an expectation failed or a `when` never came true, 92 a line cannot be
// read or names no control. `snap`, `menu` and the Shift+ and Ctrl+ keys
// are not taken here (92): they need the layer's screen, menu and keyboard
// state.
#pragma once

namespace win32shim {

constexpr int kStopScriptEnded = 90;
constexpr int kStopExpectFailed = 91;
constexpr int kStopBadScript = 92;

// Reads W16_SCRIPT, when set, and starts taking its actions on this thread.
void ScriptStart();

// After WinMain: says on standard error how many actions were left unused.
void ScriptFinish();

}  // namespace win32shim
