// consoleview_test.cpp - the console's text of a window: words wrapped to
// the width, controls in reading order, buttons numbered with their
// explanations, the default named in the prompt, a single button, an edit
// field's label, a modeless dialog's hint and a gauge's text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/consoleview.h"

namespace {

using w16::ConsoleLayout;
using w16::ControlView;
using w16::WindowView;

// Ends every line with a bar, the last one included, so that a whole layout compares as one string
// and an empty line shows up as two bars in a row.
std::string Lines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "|";
  return out;
}

TEST(ConsoleWrap, BreaksAtWordsWithinTheWidth) {
  struct Case {
    const char* text;
    // The indent counts towards the width: "  one two" is exactly 9 characters, so at width 9
    // "three" moves to the next line.
    int width;
    const char* first;
    // Goes before the lines after the first. An empty paragraph comes out as a bare empty line,
    // without first or indent.
    const char* indent;
    const char* lines;  // joined with |
  } cases[] = {
      {"one two three four", 9, "  ", "  ", "  one two|  three|  four|"},
      {"one two", 40, "  ", "  ", "  one two|"},
      {"a\n\nb", 40, "  ", "  ", "  a||  b|"},                      // an empty paragraph
      {"unbreakableword x", 6, "", "", "unbreakableword|x|"},       // a long word stays whole
      {"lead  in", 20, "  1) Go   ", "           ", "  1) Go   lead in|"},  // the lead-in kept
      {"", 20, "  ", "  ", "|"},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i)
    EXPECT_EQ(cases[i].lines, Lines(w16::Wrap(cases[i].text, cases[i].width, cases[i].first,
                                                cases[i].indent)))
        << "case " << i;
}

// Builds a control as the layout receives it. The text keeps its '&', so removing the mark from
// what is shown is left to the code under test.
ControlView Control(ControlView::Kind kind, int id, const char* text, int left, int top, int right,
                    int bottom) {
  ControlView c;
  c.kind = kind;
  c.id = id;
  c.text = text;
  c.mnemonics = kind == ControlView::Button;
  size_t amp = c.text.find('&');
  // The letter after the '&' becomes the mnemonic in upper case: "&Update" gives U and "O&K" gives
  // K. Without a mark the field keeps its initial value.
  if (c.mnemonics && amp != std::string::npos) c.mnemonic = static_cast<char>(std::toupper(c.text[amp + 1]));
  c.rect = {left, top, right, bottom};
  return c;
}

// A Welcome-like dialog, its controls given out of reading order.
WindowView Welcome() {
  WindowView v;
  v.dialog = v.modal = true;
  v.caption = "Welcome";
  // Exit comes first here although it lies lowest, and each explanation starts two pixels below
  // its button, so the layout has to sort by position and still treat such a pair as one row.
  v.controls = {
      Control(ControlView::Button, 403, "&Exit", 10, 200, 70, 220),
      Control(ControlView::Text, -1, "Leaves the program.", 90, 202, 300, 222),
      Control(ControlView::Button, 401, "&Update", 10, 100, 70, 120),
      Control(ControlView::Text, -1, "Updates the client.", 90, 102, 300, 122),
      Control(ControlView::Text, 503, "Welcome to the update.", 50, 10, 300, 60),
      Control(ControlView::Picture, 300, "", 5, 5, 37, 37),
  };
  // Index 2 is Update in the order given above, not its place on the screen, where it is the first
  // button.
  v.controls[2].isDefault = true;
  return v;
}

TEST(ConsoleLayout, ReadsTopToBottomWithExplanationsBesideTheButtons) {
  WindowView v = Welcome();
  ConsoleLayout layout = w16::LayOut(v, 79);
  // The picture adds no line of its own, and the explanations line up in one column although
  // "Update" is longer than "Exit".
  EXPECT_EQ(
      "== Welcome ==|  Welcome to the update.||  1) Update   Updates the client.||"
      "  2) Exit     Leaves the program.|",
      Lines(layout.lines));
  // The buttons follow the printed numbers, so Update (401) is entry 0 although Exit was given
  // first.
  ASSERT_EQ(2u, layout.buttons.size());
  EXPECT_EQ(401, layout.buttons[0]->id);
  EXPECT_EQ("Choose 1-2 or U, E; Enter = Update: ", layout.prompt);
}

TEST(ConsoleLayout, PromptsFitTheButtons) {
  struct Case {
    const char* what;
    std::vector<ControlView> controls;
    bool modal;
    // Counts all the controls, not just the buttons: in the edit field's row, 2 is Continue, after
    // the label and the field.
    int defaultIndex;  // -1 none
    // Empty in the two modeless rows. The one with an Exit button expects its hint as the last
    // printed line instead of a prompt.
    const char* prompt;
    const char* lastLine;  // "" to skip
  } cases[] = {
      {"one default button", {Control(ControlView::Button, 408, "O&K", 10, 10, 60, 30)}, true, 0,
       "Press Enter for OK: ", "  1) OK"},
      {"one button, not the default", {Control(ControlView::Button, 403, "&Exit", 10, 10, 60, 30)},
       true, -1, "Type 1 or E for Exit: ", ""},
      {"an edit field with its label",
       {Control(ControlView::Text, -1, "Directory:", 10, 10, 60, 22),
        Control(ControlView::Edit, 501, "C:\\ZUB25", 70, 8, 300, 24),
        Control(ControlView::Button, 408, "&Continue", 10, 40, 60, 60),
        Control(ControlView::Button, 406, "&Exit", 80, 40, 130, 60)},
       true, 2,
       "Choose 1-2 or C, E; Enter = Continue; any other text goes into Directory (=TEXT puts in "
       "any text): ",
       "  1) Continue   2) Exit"},
      {"a modeless dialog with a gauge and an Exit button",
       {Control(ControlView::Other, 502, "50%", 10, 10, 300, 30),
        Control(ControlView::Button, 403, "&Exit", 10, 50, 60, 70)},
       false, -1, "", "  (Type 1 or E for Exit, then Enter, at any time)"},
      {"no buttons", {Control(ControlView::Text, 1001, "Please wait.", 10, 10, 300, 30)}, false, -1, "",
       "  Please wait."},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    WindowView v;
    v.dialog = true;
    v.modal = cases[i].modal;
    v.controls = cases[i].controls;
    if (cases[i].defaultIndex >= 0) v.controls[cases[i].defaultIndex].isDefault = true;
    // The width of 200 leaves room for each expected last line, so wrapping plays no part in these
    // cases.
    ConsoleLayout layout = w16::LayOut(v, 200);
    EXPECT_EQ(cases[i].prompt, layout.prompt) << cases[i].what;
    // An empty lastLine means that the line is not checked, not that an empty one is expected.
    if (*cases[i].lastLine) {
      EXPECT_EQ(cases[i].lastLine, layout.lines.back()) << cases[i].what;
    }
    // A lone button must not be offered as a range. The prompt is already compared in full above,
    // so this looks through the printed lines.
    EXPECT_EQ(std::string::npos, Lines(layout.lines).find("1-1")) << cases[i].what;
  }
}

TEST(ConsoleLayout, AGaugeShowsTheTextItDrew) {
  WindowView v;
  v.dialog = true;
  // The label and the file name share a top of 10 and are expected on one line; the gauge lies
  // lower and gets its own, after a blank one.
  v.controls = {Control(ControlView::Text, 1005, "Current File:", 10, 10, 80, 22),
                Control(ControlView::Text, 503, "VORA.EXE", 90, 10, 200, 22),
                Control(ControlView::Other, 502, "37%", 10, 40, 300, 60)};
  // No caption was set, so the heading falls back to "Setup". The gauge is of kind Other, and its
  // text appears in brackets.
  EXPECT_EQ("== Setup ==|  Current File: VORA.EXE||  [ 37% ]|", Lines(w16::LayOut(v, 79).lines));
}

}  // namespace
