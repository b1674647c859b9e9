// consoleview.h - a window laid out as text for the console display: its
// controls in reading order (top to bottom, left to right), texts wrapped at
// words to the terminal's width, each button numbered with the text beside
// it as its explanation, an edit field with its label, a gauge's text; and
// the prompt that names the default button and tells how to choose.
#pragma once

#include <string>
#include <vector>

#include "user/describe.h"

namespace w16 {

struct ConsoleLayout {
  std::vector<std::string> lines;     // the block, one terminal line each, no newlines
  std::vector<const ControlView*> buttons;  // numbered 1, 2, ... in reading order
  const ControlView* defaultButton = nullptr;  // drawn as the default; null for none
  const ControlView* edit = nullptr;  // the first edit field; null for none
  std::string editLabel;              // the text left of it ("Directory"), or "the field"
  std::string prompt;                 // for a modal wait, without newline; "" without buttons
};

// Lays VIEW out for a terminal WIDTH columns wide (at least 20). The layout
// points into VIEW's controls, so VIEW must outlive it.
ConsoleLayout LayOut(const WindowView& view, int width);

// TEXT broken at blanks into lines of at most WIDTH characters (a longer
// word stands alone, whole); line feeds end lines, an empty paragraph gives
// an empty line. FIRST starts the first line, INDENT the others.
std::vector<std::string> Wrap(const std::string& text, int width, const std::string& first,
                              const std::string& indent);

}  // namespace w16
