// script.h - the scripted user (W16_SCRIPT=FILE, or LoadScript in layer.h):
// one action a line, taken when the program waits for input, turned into the
// same mouse and keyboard input a person gives.
//
// Actions (blank lines and lines starting with # are ignored):
//   click ID | click "Text"    press and release the left button at the centre
//                              of that control of the active window
//   type TEXT                  the characters of TEXT as key presses
//   key NAME                   Enter, Escape, Tab, Space, Backspace, Delete,
//                              Home, End, Left, Right, Up, Down, F1..F12, a
//                              letter or digit, with Shift+, Ctrl+, Alt+
//                              before it (Alt+F4, Alt+U, Shift+Tab)
//   close                      the system menu's Close (a double click on the
//                              system-menu box of the active window)
//   menu                       one click on that box: the system menu opens
//                              (and stays open for the actions that follow)
//   expect dialog ID           the active window is the dialog from template ID
//   expect box "text"          a message box whose text holds TEXT is active
//   snap FILE.png              the screen as PNG
//   when ID CONTROL "text"     hold the next action until control CONTROL of
//                              the dialog from template ID shows TEXT (taken
//                              at a later wait or pump)
//   on dialog ID ACTION        standing answers, wherever they stand in the
//   on box ACTION              script: whenever input is awaited and the
//                              active window is the dialog from template ID
//                              (or any message box), ACTION (a click or a
//                              key) is taken before the script's next action,
//                              as often as the window comes up. A click whose
//                              control the window lacks does not answer; the
//                              next rule is tried. So a script of rules alone
//                              answers every prompt of a run it cannot foresee.
//
// Stops (one line on standard error naming what is on the screen, and a
// `stop` line in the transcript), with these exit statuses:
//   90  input is awaited and the script has ended (or nothing can answer)
//   91  an expectation failed, or a `when` never came true
//   92  a line of the script cannot be read, or names no control
//
// When the layer is reset (for a program: its end, after WinMain) while
// actions are left, the run did not go as scripted: one line on standard
// error, "w16: script: N actions left unused, the next: line L: ACTION",
// and the transcript line `unused N "line L: ACTION"`; the exit status is
// the program's own. A W16_SCRIPT that the program never came to use counts
// as left whole.
#pragma once

#include <string>

#include "user/driver.h"

namespace w16 {

// Whether a script drives the run.
bool ScriptInUse();

// The program waits for input: takes the next actions up to and including
// the first that gives input. False when no script is in use. Stops the run
// when the script has ended or an action fails.
bool ScriptTakeAtWait();

// The queue drained while the program pumps: takes the action that a `when`
// holds back once its text shows, and stops the run when it never does.
void ScriptTakeAtPump();

// Ends the run at once: the line on standard error, the transcript's `stop`
// (the display driver's stopRun; USER and the script reach it as StopRun).
[[noreturn]] void ScriptStopRun(int status, const std::string& why);

// What is on the screen, for a stop line: the active window's template id or
// caption and its texts.
std::string DescribeScreen();

}  // namespace w16
