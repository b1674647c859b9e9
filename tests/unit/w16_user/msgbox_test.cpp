// msgbox_test.cpp - message boxes and beeps: the test hook, the transcript,
// and the answers a person or the scripted user gives.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "temp_machine.h"
#include "w16/layer.h"
#include "w16/windows.h"

namespace {

class MessageBoxTest : public ::testing::Test {
 protected:
  void SetUp() override { w16::ResetLayer(); }
  void TearDown() override { w16::ResetLayer(); }
};

TEST_F(MessageBoxTest, HookAnswersAndSeesTheBox) {
  HWND seenOwner = reinterpret_cast<HWND>(1);
  std::string seenText, seenCaption;
  UINT seenStyle = 0;
  w16::SetMessageBoxHook([&](HWND owner, const char* text, const char* caption, UINT style) {
    seenOwner = owner;
    seenText = text;
    seenCaption = caption;
    seenStyle = style;
    return IDRETRY;
  });
  EXPECT_EQ(IDRETRY, MessageBox(nullptr, "Disk full\non A:", "Setup",
                                MB_TASKMODAL | MB_ICONSTOP | MB_RETRYCANCEL));
  EXPECT_EQ(nullptr, seenOwner);
  EXPECT_EQ("Disk full\non A:", seenText);
  EXPECT_EQ("Setup", seenCaption);
  EXPECT_EQ(0x2015, seenStyle);
  std::vector<std::string> expected = {"box \"Setup\" 0x2015 \"Disk full\\non A:\"",
                                       "answer box IDRETRY"};
  EXPECT_EQ(expected, w16::TranscriptLines());
}

TEST_F(MessageBoxTest, BeepIsRecorded) {
  MessageBeep(MB_ICONEXCLAMATION);
  ASSERT_EQ(1u, w16::TranscriptLines().size());
  EXPECT_EQ("beep 0x0030", w16::TranscriptLines()[0]);
}

// A long run keeps only the latest lines in memory, in order, the last one
// always among them.
TEST_F(MessageBoxTest, TheTranscriptKeepsTheLatestLinesInMemory) {
  for (int i = 0; i < 25000; i++) MessageBeep(static_cast<UINT>(i));
  std::vector<std::string> lines = w16::TranscriptLines();
  ASSERT_GE(lines.size(), 10000u);
  EXPECT_LE(lines.size(), 20000u);
  char last[32];
  std::snprintf(last, sizeof last, "beep 0x%04X", 24999);
  EXPECT_EQ(last, lines.back());
  std::snprintf(last, sizeof last, "beep 0x%04X", static_cast<unsigned>(25000 - lines.size()));
  EXPECT_EQ(last, lines.front());
}

TEST_F(MessageBoxTest, ResetClearsTheHookAndTheTranscript) {
  w16::SetMessageBoxHook([](HWND, const char*, const char*, UINT) { return IDOK; });
  MessageBox(nullptr, "x", "Setup", MB_OK);
  w16::ResetLayer();
  EXPECT_TRUE(w16::TranscriptLines().empty());
  // Without a hook, script or display the box cannot be answered: the run stops.
  EXPECT_EXIT(MessageBox(nullptr, "x", "Setup", MB_OK), ::testing::ExitedWithCode(90), "");
}

}  // namespace

namespace {

class ScriptedBoxTest : public ::testing::Test {
 protected:
  zubtest::TempMachine machine;
};

TEST_F(ScriptedBoxTest, ButtonsAndEscapeFollowThePlatformsRules) {
  struct Case {
    UINT style;
    const char* script;
    int answer;
  } cases[] = {
      {0x2015, "expect box \"disk\"\nclick \"Retry\"", IDRETRY},
      {0x2015, "key Escape", IDCANCEL},
      {0x2015, "key Enter", IDRETRY},                 // the first button is the default
      {0x2015 | MB_DEFBUTTON2, "key Enter", IDCANCEL},
      {0x2010, "key Escape", IDOK},                   // OK alone: Escape gives OK
      {MB_YESNO, "key Escape\nkey Alt+N", IDNO},      // no Cancel: Escape does nothing
      {MB_YESNO, "close\nclick 6", IDYES},            // nor does Close
      {MB_ABORTRETRYIGNORE, "click 5", IDIGNORE},
      {MB_OKCANCEL, "close", IDCANCEL},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    std::string error;
    ASSERT_TRUE(w16::LoadScript(cases[i].script, &error)) << error;
    EXPECT_EQ(cases[i].answer, MessageBox(nullptr, "The disk is full.", "Setup", cases[i].style))
        << "case " << i << ": " << cases[i].script;
  }
}

TEST_F(ScriptedBoxTest, StandingAnswersTakeEveryBoxInTheirOrder) {
  // Rules answer as often as a box comes up, before the script's next action;
  // a click on a button the box lacks passes to the next rule.
  std::string error;
  ASSERT_TRUE(w16::LoadScript("on box click \"Cancel\"\non box click \"OK\"\nclick 6\n"
                              "on dialog 205 click 403\n",
                              &error))
      << error;
  const struct {
    UINT style;
    int answer;
  } boxes[] = {{0x2015, IDCANCEL}, {0x2010, IDOK}, {0x2015, IDCANCEL}, {MB_OKCANCEL, IDCANCEL}};
  for (const auto& box : boxes)
    EXPECT_EQ(box.answer, MessageBox(nullptr, "The disk is full.", "Setup", box.style));
  // No rule answers Yes/No: the script's own line does.
  EXPECT_EQ(IDYES, MessageBox(nullptr, "Replace?", "Setup", MB_YESNO));
  EXPECT_FALSE(w16::LoadScript("on box type x", &error));
  EXPECT_NE(std::string::npos, error.find("a click or a key")) << error;
  EXPECT_FALSE(w16::LoadScript("on window click 1", &error));
}

TEST_F(ScriptedBoxTest, TaskModalBoxGivesTheProgramItsWindowsBack) {
  HWND frame = CreateWindow("static", "Frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200,
                            nullptr, nullptr, nullptr, nullptr);
  std::string error;
  ASSERT_TRUE(w16::LoadScript("click 1", &error));
  // The box's own transcript shows its buttons; the frame is enabled again after.
  EXPECT_EQ(IDOK, MessageBox(nullptr, "x", "Setup", 0x2010));
  EXPECT_TRUE(IsWindowEnabled(frame));
  std::vector<std::string> lines = w16::TranscriptLines();
  bool sawButton = false;
  for (const std::string& l : lines) sawButton = sawButton || l.rfind("item box 1 \"OK\"", 0) == 0;
  EXPECT_TRUE(sawButton);
}

}  // namespace

namespace {

// The end of a run (a reset of the layer) with script actions never taken:
// one line on standard error naming how many and the next one.
TEST(ScriptLeftUnused, TheResetNamesTheActionsNotTaken) {
  zubtest::TempMachine machine;
  const std::string path = machine.folder() + "/script";
  machine.writeFile(path, "# the answers\n\nexpect box \"full\"\nclick 1\n");
  struct Case {
    const char* what;
    bool fromEnvironment;  // W16_SCRIPT, else LoadScript
    bool showBox;          // a box takes the script's first answer
    const char* says;
  } cases[] = {
      {"W16_SCRIPT never used", true, false,
       "w16: script: 2 actions left unused, the next: line 3: expect box \"full\"\n"},
      {"W16_SCRIPT used to its end", true, true, ""},
      {"LoadScript, one answer taken", false, true,
       "w16: script: 1 action left unused, the next: line 2: click 2\n"},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    std::string error;
    if (cases[i].fromEnvironment) {
      setenv("W16_SCRIPT", path.c_str(), 1);
    } else {
      ASSERT_TRUE(w16::LoadScript("click 1\nclick 2\n", &error)) << error;
    }
    if (cases[i].showBox) {
      EXPECT_EQ(IDOK, MessageBox(nullptr, "The disk is full.", "Setup", MB_OKCANCEL)) << i;
    }
    testing::internal::CaptureStderr();
    w16::ResetLayer();
    std::string err = testing::internal::GetCapturedStderr();
    unsetenv("W16_SCRIPT");
    EXPECT_EQ(err, cases[i].says) << "row " << i << ": " << cases[i].what;
  }
}

}  // namespace
