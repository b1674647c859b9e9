// dialogs_test.cpp - the dialog manager: the modeless table and its error
// boxes, the message pump, and the two modal runners driven by a scripted
// user (commands, Escape, the system menu's Close, the directory field).
#include <cstring>
#include <string>

#include "app/globals.h"
#include "ui/dialogs.h"
#include "ui/frame.h"
#include "ui_fixture.h"

namespace {

using uitest::UiTest;

BOOL CALLBACK QuietDialogProc(HWND, UINT message, WPARAM, LPARAM) {
  return message == WM_INITDIALOG;
}

// The last text the transcript shows for control CTRL of dialog ID.
std::string ShownText(int id, int ctrl) {
  std::string prefix = "item " + std::to_string(id) + " " + std::to_string(ctrl) + " ";
  std::string found;
  for (const std::string& line : w16::TranscriptLines())
    if (line.compare(0, prefix.size(), prefix) == 0) found = line;
  return found;
}

class DialogsTest : public UiTest {
 protected:
  void SetUp() override { CreateFrame(); }
};

// The fixture runs on the program's own resources: every dialog of
// setup.rc, the Welcome dialog with its own texts.
TEST_F(DialogsTest, TheDialogsAreThoseOfSetupRc) {
  for (int id : {200, 201, 202, 205, 208, 210, 212, 213, 215})
    EXPECT_NE(FindResource(AppInstance, MAKEINTRESOURCE(id), RT_DIALOG), nullptr) << id;
  Script("click 403\n");
  RunDialog(DLG_WELCOME, "text");
  EXPECT_NE(ShownText(DLG_WELCOME, -1).find("\"Click on this button to exit the setup program."),
            std::string::npos)
      << ShownText(DLG_WELCOME, -1);
}

TEST_F(DialogsTest, AFifthModelessDialogIsRefusedWithItsBox) {
  HWND open[4];
  for (int i = 0; i < 4; i++) {
    open[i] = OpenModeless(DLG_SEARCH, QuietDialogProc);
    ASSERT_NE(open[i], nullptr) << "dialog " << i;
  }
  EXPECT_EQ(OpenModeless(DLG_PROGRESS, QuietDialogProc), nullptr);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "Too many simultaneous dialogs");
  for (int i = 0; i < 4; i++) EXPECT_TRUE(IsWindow(open[i])) << "dialog " << i;

  // A freed slot takes the next one.
  EXPECT_EQ(CloseModeless(DLG_SEARCH), 1);
  EXPECT_NE(OpenModeless(DLG_PROGRESS, QuietDialogProc), nullptr);
  EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(DialogsTest, TheSameIdTwiceTakesTwoSlotsAndClosesFirstInSlotOrder) {
  HWND first = OpenModeless(DLG_PROGRESS, QuietDialogProc);
  HWND second = OpenModeless(DLG_PROGRESS, QuietDialogProc);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);

  EXPECT_EQ(CloseModeless(DLG_PROGRESS), 1);
  EXPECT_FALSE(IsWindow(first));
  EXPECT_TRUE(IsWindow(second));
  EXPECT_EQ(CloseModeless(DLG_PROGRESS), 1);
  EXPECT_FALSE(IsWindow(second));
  EXPECT_TRUE(boxes.empty());
}

TEST_F(DialogsTest, ClosingAnIdThatIsNotOpenShowsItsBox) {
  const WORD ids[] = {DLG_PROGRESS, 0, DLG_MERGE};
  ASSERT_NE(OpenModeless(DLG_SEARCH, QuietDialogProc), nullptr);
  for (size_t i = 0; i < sizeof ids / sizeof ids[0]; i++) {
    boxes.clear();
    EXPECT_EQ(CloseModeless(ids[i]), 0) << "row " << i;
    ASSERT_EQ(boxes.size(), 1u) << "row " << i;
    EXPECT_EQ(boxes[0], "No such dialog open") << "row " << i;
  }
  EXPECT_EQ(CloseModeless(DLG_SEARCH), 1);
}

TEST_F(DialogsTest, AModelessDialogThatCannotBeMadeLeavesItsSlotFree) {
  EXPECT_EQ(OpenModeless(203, QuietDialogProc), nullptr);  // no such template
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "Failed to create dialog 203");

  std::string error;
  ASSERT_TRUE(w16::SetFaultPlan("alloc:1", &error)) << error;
  EXPECT_EQ(OpenModeless(DLG_PROGRESS, QuietDialogProc), nullptr);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1], "Failed MPI for dialog 200");
  ASSERT_TRUE(w16::SetFaultPlan("", &error));

  // Neither failure used up a slot: four still open.
  for (int i = 0; i < 4; i++) EXPECT_NE(OpenModeless(DLG_PROGRESS, QuietDialogProc), nullptr);
  EXPECT_EQ(boxes.size(), 2u);
}

// Counts what reaches a window of its own class.
int Received;
LRESULT CALLBACK CountingWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_USER + 7) {
    Received++;
    return 0;
  }
  return DefWindowProc(window, message, wParam, lParam);
}

TEST_F(DialogsTest, PumpMessagesDispatchesWhatIsPendingAndStopsAtQuit) {
  WNDCLASS wc = {};
  wc.lpfnWndProc = CountingWndProc;
  wc.hInstance = AppInstance;
  wc.lpszClassName = "UiTestCounter";
  ASSERT_NE(RegisterClass(&wc), 0);
  HWND counter = CreateWindow("UiTestCounter", "", WS_POPUP, 0, 0, 10, 10, 0, 0, AppInstance, 0);
  ASSERT_NE(counter, nullptr);
  MSG msg;
  while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessage(&msg);

  // Empty queue and no scripted user: returns at once instead of waiting.
  Received = 0;
  EXPECT_EQ(PumpMessages(), 1);

  PostMessage(counter, WM_USER + 7, 0, 0);
  PostMessage(counter, WM_USER + 7, 0, 0);
  EXPECT_EQ(PumpMessages(), 1);
  EXPECT_EQ(Received, 2);

  PostMessage(counter, WM_USER + 7, 0, 0);
  PostMessage(counter, WM_QUIT, 0, 0);
  PostMessage(counter, WM_USER + 7, 0, 0);
  EXPECT_EQ(PumpMessages(), 0);
  EXPECT_EQ(Received, 3);
  // The message behind WM_QUIT is still queued.
  ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(msg.message, WM_USER + 7);
  DestroyWindow(counter);
  UnregisterClass("UiTestCounter", AppInstance);
}

TEST_F(DialogsTest, RunDialogEndsOnlyOnACommandOrTheSystemMenu) {
  struct Case {
    const char* script;
    int result;
  } cases[] = {
      {"click 401\n", CMD_UPDATE},
      {"click 403\n", CMD_EXIT},
      {"key Enter\n", CMD_UPDATE},              // the default button
      {"close\n", CMD_CANCEL},                  // the system menu's Close
      {"key Alt+F4\n", CMD_CANCEL},
      {"key Escape\nclick 402\n", CMD_REVIEW},  // Escape does nothing
      {"key Alt+E\n", CMD_EXIT},                // the mnemonic of "&Exit"
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
    Script(cases[i].script);
    EXPECT_EQ(RunDialog(DLG_WELCOME, "Welcome to the update."), cases[i].result) << "row " << i;
  }
  EXPECT_EQ(DialogsFailed, 0);
}

TEST_F(DialogsTest, RunDialogPutsItsTextInto503OrKeepsTheTemplates) {
  Script("click 403\n");
  RunDialog(DLG_WELCOME, "Update Zubanet & more");
  EXPECT_NE(ShownText(DLG_WELCOME, IDC_TEXT).find("\"Update Zubanet & more\""), std::string::npos)
      << ShownText(DLG_WELCOME, IDC_TEXT);

  // Without a text, 503 keeps the text of setup.rc's template: none, and
  // nothing left from the run before.
  Script("click 403\n");
  RunDialog(DLG_WELCOME, 0);
  EXPECT_NE(ShownText(DLG_WELCOME, IDC_TEXT).find(" static \"\" "), std::string::npos)
      << ShownText(DLG_WELCOME, IDC_TEXT);

  Script("click 403\n");
  RunDialog(DLG_WELCOME, "");
  EXPECT_NE(ShownText(DLG_WELCOME, IDC_TEXT).find(" static \"\" "), std::string::npos)
      << ShownText(DLG_WELCOME, IDC_TEXT);
}

TEST(RunDialogProcTest, IgnoresWhatIsNotACommandOrExactlyClose) {
  struct Case {
    UINT message;
    WPARAM wParam;
  } cases[] = {
      {WM_COMMAND, IDOK},         {WM_COMMAND, IDCANCEL}, {WM_COMMAND, 399},
      {WM_COMMAND, 500},          {WM_COMMAND, IDC_DIR},  {WM_SYSCOMMAND, SC_CLOSE + 1},
      {WM_SYSCOMMAND, SC_MINIMIZE}, {WM_SYSCOMMAND, SC_MOVE},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
    EXPECT_EQ(RunDialogProc(0, cases[i].message, cases[i].wParam, 0), FALSE) << "row " << i;
    EXPECT_EQ(RunDirDialogProc(0, cases[i].message, cases[i].wParam, 0), FALSE) << "row " << i;
  }
}

// A caller's path buffer with guard bytes behind it.
struct GuardedPath {
  char path[PATH_SIZE];
  char guard[64];
};

class DirDialogTest : public DialogsTest {
 protected:
  GuardedPath buffer;
  void Fill(const char* path) {
    memset(&buffer, 'G', sizeof buffer);
    strcpy(buffer.path, path);
  }
  bool GuardIntact() const {
    for (char c : buffer.guard)
      if (c != 'G') return false;
    return true;
  }
};

TEST_F(DirDialogTest, OnlyCommand408CopiesTheDirectoryBack) {
  struct Case {
    const char* script;
    int result;
    const char* path;  // the caller's buffer afterwards
  } cases[] = {
      {"type C:\\NEW\nclick 408\n", CMD_OK, "C:\\NEW"},
      {"type C:\\NEW\nkey Enter\n", CMD_OK, "C:\\NEW"},
      {"type C:\\NEW\nclick 409\n", CMD_RESTORE, ""},
      {"type C:\\NEW\nclick 406\n", CMD_CANCEL, ""},
      {"type C:\\NEW\nclose\n", CMD_CANCEL, ""},
      {"type C:\\NEW\nkey Escape\nclick 406\n", CMD_CANCEL, ""},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
    Fill("");
    Script(cases[i].script);
    EXPECT_EQ(RunDirDialog(DLG_REVIEW, buffer.path, 0), cases[i].result) << "row " << i;
    EXPECT_STREQ(buffer.path, cases[i].path) << "row " << i;
    EXPECT_TRUE(GuardIntact()) << "row " << i;
  }
}

TEST_F(DirDialogTest, TheFieldShowsTheCallersDirectory) {
  Fill("C:\\ZUB25");
  Script("click 408\n");
  EXPECT_EQ(RunDirDialog(DLG_NOT_FOUND, buffer.path, "Zubanet 2.5 not found"), CMD_OK);
  EXPECT_STREQ(buffer.path, "C:\\ZUB25");
  EXPECT_NE(ShownText(DLG_NOT_FOUND, IDC_TEXT).find("\"Zubanet 2.5 not found\""),
            std::string::npos);

  // Restore and Cancel leave even a longer typed text out of the buffer.
  Fill("C:\\ZUB25");
  Script("type \\SUB\nclick 409\n");
  EXPECT_EQ(RunDirDialog(DLG_REVIEW, buffer.path, 0), CMD_RESTORE);
  EXPECT_STREQ(buffer.path, "C:\\ZUB25");
}

TEST_F(DirDialogTest, TheTypedDirectoryNeverOverrunsThe144ByteBuffer) {
  const std::string typed(200, 'D');
  struct Case {
    std::string initial;
    std::string script;
    std::string expected;
  } cases[] = {
      {"", "type " + typed + "\nclick 408\n", typed.substr(0, PATH_SIZE - 1)},
      {std::string(PATH_SIZE - 1, 'E'), "click 408\n", std::string(PATH_SIZE - 1, 'E')},
      // At the limit, typing after the text adds nothing.
      {std::string(PATH_SIZE - 1, 'E'), "key End\ntype XYZ\nkey Enter\n",
       std::string(PATH_SIZE - 1, 'E')},
      // Typing over the whole field replaces it, as the field starts selected.
      {std::string(PATH_SIZE - 1, 'E'), "type C:\\ZUB\nkey Enter\n", "C:\\ZUB"},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
    Fill(cases[i].initial.c_str());
    Script(cases[i].script);
    EXPECT_EQ(RunDirDialog(DLG_REVIEW, buffer.path, 0), CMD_OK) << "row " << i;
    EXPECT_EQ(std::string(buffer.path), cases[i].expected) << "row " << i;
    EXPECT_TRUE(GuardIntact()) << "row " << i;
  }
}

TEST_F(DialogsTest, AModalDialogThatCannotBeMadeIsReportedToTheFlow) {
  EXPECT_EQ(RunDialog(203, 0), DIALOG_FAILED);  // no such template
  EXPECT_EQ(DialogsFailed, 1);
  char dir[PATH_SIZE] = "C:\\ZUB25";
  EXPECT_EQ(RunDirDialog(204, dir, 0), DIALOG_FAILED);
  EXPECT_STREQ(dir, "C:\\ZUB25");
  EXPECT_NE(FinishLog().find("Failed to run dialog 203\r\n"), std::string::npos);
}

class NoFrameTest : public UiTest {};

TEST_F(NoFrameTest, RunnersGiveMinusOneWithoutTheFrameWindow) {
  // Before CreateFrameWindow (and after its teardown) no procedure is bound.
  char dir[PATH_SIZE] = "C:\\ZUB25";
  EXPECT_EQ(RunDialog(DLG_WELCOME, 0), DIALOG_FAILED);
  EXPECT_EQ(RunDirDialog(DLG_REVIEW, dir, 0), DIALOG_FAILED);
  EXPECT_EQ(DialogsFailed, 1);
  EXPECT_STREQ(dir, "C:\\ZUB25");

  CreateFrame();
  DestroyFrameWindow();
  DialogsReset();
  EXPECT_EQ(RunDialog(DLG_WELCOME, 0), DIALOG_FAILED);
  EXPECT_EQ(DialogsFailed, 1);
}

}  // namespace
