// transcript.h - the transcript of what the person saw and answered
// (W16_TRANSCRIPT=FILE).
//
// One event a line, written as it happens and flushed at once, so a run that
// stops early still leaves what led up to it. Texts are in double quotes with
// \\, \", \n, \r, \t and \xHH escaped, so that one event is always one line.
//
//   dialog ID "CAPTION" shown           a dialog from template ID became visible
//   item ID CTRL CLASS "TEXT" X,Y WxH   one control of that dialog (CTRL -1 for
//                                       none; its rectangle on the screen)
//   dialog ID closed                    the dialog was destroyed
//   result ID N                         a modal dialog ended with N
//   box "CAPTION" 0xSTYLE "TEXT"        a message box is shown
//   item box ID "TEXT" X,Y WxH          one button of that box
//   answer box IDNAME                   the box ended with that button
//   beep 0xKIND                         MessageBeep
//   text ID CTRL "TEXT"                 a static text of a shown dialog changed
//   click CTRL "TEXT"                   a button was pressed (mouse, key, script)
//   close                               a scripted double click on the system-menu box
//   menu                                a scripted click on it (the menu opens)
//   key NAME                            a scripted key
//   type "TEXT"                         scripted typing
//   snap "FILE"                         a snapshot was written
//   stop N "WHY"                        the scripted user ended the run
//   unused N "line L: ACTION"           the program ended with N script actions
//                                       left, the next one quoted
//
// ID is the dialog's template id, or 0 for a dialog made from a template
// given by address; the window handle is never shown (it differs run to run).
#pragma once

#include <string>

namespace w16 {

// Adds one event line (without the newline). The latest lines (at least the
// last 10,000) are kept in memory for tests (TranscriptLines in layer.h);
// every line is written to W16_TRANSCRIPT when that is set.
void TranscriptLine(const std::string& line);

// TEXT in the transcript's quoted, escaped form.
std::string TranscriptQuote(const std::string& text);

}  // namespace w16
