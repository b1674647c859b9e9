// confirm_test.cpp - ConfirmExit: Exit, Resume and the system menu's Close,
// the asking dialog hidden and shown again, and a question that cannot be
// shown ending the flow instead of being asked again.
#include <string>

#include "app/confirm.h"
#include "app/globals.h"
#include "ui/dialogs.h"
#include "ui/frame.h"
#include "ui_fixture.h"

namespace {

using uitest::UiTest;
using uitest::Count;

BOOL CALLBACK QuietDialogProc(HWND, UINT message, WPARAM, LPARAM) {
  return message == WM_INITDIALOG;
}

class ConfirmTest : public UiTest {
 protected:
  void SetUp() override { CreateFrame(); }
};

TEST_F(ConfirmTest, ExitLeavesResumeAndCloseGoOn) {
  struct Case {
    const char* script;
    BOOL result;
    WORD userExit;
    bool searchVisible;  // the asking dialog afterwards
  } cases[] = {
      {"click 403\n", 1, 1, false},
      {"click 407\n", 0, 0, true},
      {"key Enter\n", 0, 0, true},              // Resume is the default
      {"close\n", 0, 0, true},
      {"key Escape\nclick 407\n", 0, 0, true},  // Escape does nothing
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
    UserExit = 0;
    HWND search = OpenModeless(DLG_SEARCH, QuietDialogProc);
    ASSERT_NE(search, nullptr) << "row " << i;
    ASSERT_TRUE(IsWindowVisible(search)) << "row " << i;
    Script(cases[i].script);
    EXPECT_EQ(ConfirmExit(search), cases[i].result) << "row " << i;
    EXPECT_EQ(UserExit, cases[i].userExit) << "row " << i;
    EXPECT_EQ(IsWindowVisible(search) != 0, cases[i].searchVisible) << "row " << i;
    EXPECT_EQ(CloseModeless(DLG_SEARCH), 1) << "row " << i;
  }
  // Only the one Exit was logged.
  EXPECT_EQ(Count(FinishLog(), "User exit\r\n"), 1u);
}

// The search dialog's Exit while the search pumps: the dialog procedure asks
// inside PumpMessages, and the answer is there when the pump returns.
BOOL SearchLeft;
BOOL CALLBACK SearchDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) return TRUE;
  if (message == WM_COMMAND && wParam == CMD_EXIT) {
    SearchLeft = ConfirmExit(dialog);
    return TRUE;
  }
  return FALSE;
}

TEST_F(ConfirmTest, ExitFromTheSearchDialogIsAskedInsideThePump) {
  struct Case {
    const char* answer;
    BOOL left;
    bool visible;
  } cases[] = {{"click 403", 1, false}, {"click 407", 0, true}};
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
    SearchLeft = -1;
    UserExit = 0;
    HWND search = OpenModeless(DLG_SEARCH, SearchDialogProc);
    ASSERT_NE(search, nullptr) << "row " << i;
    SetDlgItemText(search, IDC_DIR, "C:\\WINDOWS\\SYSTEM");
    Script(std::string("when 202 501 \"SYSTEM\"\nclick 403\n") + cases[i].answer + "\n");
    for (int pumps = 0; pumps < 20 && SearchLeft == -1; pumps++) PumpMessages();
    EXPECT_EQ(SearchLeft, cases[i].left) << "row " << i;
    EXPECT_EQ(UserExit, cases[i].left) << "row " << i;
    EXPECT_EQ(IsWindowVisible(search) != 0, cases[i].visible) << "row " << i;
    EXPECT_EQ(CloseModeless(DLG_SEARCH), 1) << "row " << i;
  }
}

TEST_F(ConfirmTest, WithoutAWindowOnlyTheAnswerCounts) {
  Script("click 407\nclick 403\n");
  EXPECT_EQ(ConfirmExit(0), 0);
  EXPECT_EQ(UserExit, 0);
  EXPECT_EQ(ConfirmExit(0), 1);
  EXPECT_EQ(UserExit, 1);
  EXPECT_EQ(Count(FinishLog(), "User exit\r\n"), 1u);
}

// The Welcome step of the flow as it stands: Exit asks for confirmation and
// goes back to Welcome unless the user leaves.
int WelcomeRounds() {
  int rounds = 0;
  while (rounds < 50) {
    rounds++;
    int result = RunDialog(DLG_WELCOME, "Welcome");
    if (result == CMD_UPDATE || result == CMD_REVIEW) break;
    if (ConfirmExit(0)) break;
  }
  return rounds;
}

TEST_F(ConfirmTest, AQuestionThatCannotBeShownEndsTheFlow) {
  w16::RegisterResourceTable(nullptr, 0);  // no templates at all
  EXPECT_EQ(WelcomeRounds(), 1);
  EXPECT_EQ(UserExit, 1);
  EXPECT_EQ(DialogsFailed, 1);
  std::string log = FinishLog();
  EXPECT_EQ(Count(log, "User exit"), 0u) << log;  // the user chose nothing
  EXPECT_NE(log.find("Failed to run dialog 205\r\n"), std::string::npos) << log;
}

TEST_F(ConfirmTest, AfterTheFrameIsGoneConfirmExitLeavesAtOnce) {
  HWND search = OpenModeless(DLG_SEARCH, QuietDialogProc);
  ASSERT_NE(search, nullptr);
  CloseModeless(DLG_SEARCH);
  DestroyFrameWindow();
  EXPECT_EQ(ConfirmExit(0), 1);
  EXPECT_EQ(UserExit, 1);
}

}  // namespace
