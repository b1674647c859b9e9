// msgbox_test.cpp - message boxes and beeps: the test hook, the transcript,
// and the answers a person or the scripted user gives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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

TEST_F(MessageBoxTest, ResetClearsTheHookAndTheTranscript) {
  w16::SetMessageBoxHook([](HWND, const char*, const char*, UINT) { return IDOK; });
  MessageBox(nullptr, "x", "Setup", MB_OK);
  w16::ResetLayer();
  EXPECT_TRUE(w16::TranscriptLines().empty());
  // Without a hook, script or display the box cannot be answered: the run stops.
  EXPECT_EXIT(MessageBox(nullptr, "x", "Setup", MB_OK), ::testing::ExitedWithCode(90), "");
}

}  // namespace
