// prompt_test.cpp - AskRetry and ShowError: text, caption, style, owner and
// the answer they give back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/globals.h"
#include "temp_machine.h"
#include "ui/prompt.h"
#include "w16/layer.h"

namespace {

// Text and caption are copied into strings, because the hook gets bare pointers and the tests look
// at them after the prompt has returned.
struct Box {
  HWND owner;
  std::string text;
  std::string caption;
  UINT style;
};

// The hook stands in for the user: it records each box and returns the current value of answer, so
// a test sets answer before it calls a prompt. It captures this, so TearDown has to remove it
// before the fixture is destroyed.
class PromptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FrameWindow = 0;
    w16::SetMessageBoxHook([this](HWND owner, const char* text, const char* caption, UINT style) {
      boxes.push_back({owner, text, caption, style});
      return answer;
    });
  }
  void TearDown() override {
    w16::SetMessageBoxHook({});
    FrameWindow = 0;
  }

  zubtest::TempMachine machine;
  std::vector<Box> boxes;
  int answer = IDOK;
};

TEST_F(PromptTest, AskRetryIsRetryOnlyForRetry) {
  struct Case {
    int answer;
    // Only IDRETRY counts as yes. IDOK, which is not a button of this box, and 0, the result of a
    // failed box, both end as 0.
    BOOL result;
  } cases[] = {{IDRETRY, 1}, {IDCANCEL, 0}, {IDOK, 0}, {0, 0}};
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
    boxes.clear();
    answer = cases[i].answer;
    EXPECT_EQ(AskRetry("Disk %c: is full (%lu bytes short).", 'C', (DWORD)70000),
              cases[i].result)
        << "row " << i;
    ASSERT_EQ(boxes.size(), 1u) << "row " << i;
    EXPECT_EQ(boxes[0].text, "Disk C: is full (70000 bytes short).") << "row " << i;
    EXPECT_EQ(boxes[0].caption, "Setup") << "row " << i;
    // 0x2015 is MB_TASKMODAL (0x2000), MB_ICONHAND (0x10) and MB_RETRYCANCEL (5). ShowError's
    // 0x2010 is the same with MB_OK, which is 0.
    EXPECT_EQ(boxes[0].style, 0x2015) << "row " << i;
    EXPECT_EQ(boxes[0].owner, nullptr) << "row " << i;
  }
}

// The beep comes first, and is the exclamation sound for both boxes.
TEST_F(PromptTest, BothBeepTheExclamationBeforeTheBox) {
  struct Case {
    bool retry;
    const char* boxLine;
  } cases[] = {{true, "box \"Setup\" 0x2015 \"r\""}, {false, "box \"Setup\" 0x2010 \"e\""}};
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
    // The transcript keeps growing through the test, so each row looks only at the lines added
    // after this count.
    size_t before = w16::TranscriptLines().size();
    if (cases[i].retry)
      AskRetry("r");
    else
      ShowError("e");
    std::vector<std::string> lines = w16::TranscriptLines();
    ASSERT_GE(lines.size(), before + 2) << "row " << i;
    // 0x0030 is MB_ICONEXCLAMATION, although the boxes themselves carry the stop icon.
    EXPECT_EQ(lines[before], "beep 0x0030") << "row " << i;
    EXPECT_EQ(lines[before + 1], cases[i].boxLine) << "row " << i;
  }
}

TEST_F(PromptTest, ShowErrorGivesTheBoxResult) {
  answer = IDOK;
  EXPECT_EQ(ShowError("An error (#%u) has occurred.", 21), IDOK);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "An error (#21) has occurred.");
  EXPECT_EQ(boxes[0].caption, "Setup");
  EXPECT_EQ(boxes[0].style, 0x2010);
}

TEST_F(PromptTest, BoxesBelongToTheFrameWindowWhileThereIsOne) {
  // Any window will do as the owner; the box names it.
  WNDCLASS wc = {};
  wc.lpfnWndProc = DefWindowProc;
  wc.lpszClassName = "PromptOwner";
  ASSERT_NE(RegisterClass(&wc), 0);
  // The prompts read the global FrameWindow when they are called, so setting it is enough.
  // TearDown sets it back to 0, as the window is destroyed at the end of the test.
  FrameWindow = CreateWindow("PromptOwner", "Frame", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, NULL,
                             NULL, NULL, NULL);
  ASSERT_NE(FrameWindow, nullptr);
  AskRetry("retry");
  ShowError("error");
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].owner, FrameWindow);
  EXPECT_EQ(boxes[1].owner, FrameWindow);
  DestroyWindow(FrameWindow);
}

// The formatter writes up to 1024 characters; a box's text holds 511, so a
// longer text is cut and marked, for both prompts.
TEST_F(PromptTest, ALongTextIsCutToTheBoxBufferAndMarked) {
  // A cut text keeps 508 characters and gets three dots, 511 in all. 511 still fits unchanged, and
  // 512 is the first length to be cut.
  struct Case {
    size_t length;
    std::string text;
  } cases[] = {
      {511, std::string(511, 'a')},
      {512, std::string(508, 'a') + "..."},
      {1024, std::string(508, 'a') + "..."},
      {3000, std::string(508, 'a') + "..."},  // the formatter stops at 1024
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
    std::string argument(cases[i].length, 'a');
    boxes.clear();
    AskRetry("%s", argument.c_str());
    ShowError("%s", argument.c_str());
    ASSERT_EQ(boxes.size(), 2u) << "row " << i;
    EXPECT_EQ(boxes[0].text, cases[i].text) << "row " << i;
    EXPECT_EQ(boxes[1].text, cases[i].text) << "row " << i;
  }
}

TEST_F(PromptTest, ARejectedFormatShowsNothing) {
  // With IDRETRY as the answer, a box that was shown would make AskRetry return 1, so the 0 proves
  // that the format was refused before any box.
  answer = IDRETRY;
  EXPECT_EQ(AskRetry("bad %q", 1), 0);
  size_t before = w16::TranscriptLines().size();
  EXPECT_EQ(ShowError("bad %q", 1), 0);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(w16::TranscriptLines().size(), before);  // no beep either
}

}  // namespace
