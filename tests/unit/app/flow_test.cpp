// flow_test.cpp - the update flow when its dialogs cannot be shown: every
// step that meets a dialog giving -1 ends the flow instead of offering the
// same dead choice again.
#include <string>

#include "app/flow.h"
#include "app/globals.h"
#include "idb_builder.h"
#include "install/fileutil.h"
#include "log/log.h"
#include "package/package.h"
#include "search/search.h"
#include "ui/dialogs.h"
#include "ui_fixture.h"

namespace {

using uitest::UiTest;
using uitest::Count;

// No CreateFrameWindow: the modeless search dialog opens, but no modal
// dialog procedure is bound, so every modal dialog gives -1.
class FlowWithoutDialogs : public UiTest {
 protected:
  FlowWithoutDialogs() {
    SearchReset();
    PkgReset();
    AcceptedBuildCount = 1;
    AcceptedBuilds[0] = 0x035A;
    machine.writeFile(machine.hostC("C:\\ZUB25\\IDB\\MAIN.IDX"),
                      idbtest::Database({{GID_VERSION, std::string("\x01\x5A\x03", 3)}}));
    FileSetStamp("C:\\ZUB25\\IDB\\MAIN.IDX", 0x20210000UL);
  }
  ~FlowWithoutDialogs() override {
    SearchReset();
    PkgReset();
  }
};

TEST_F(FlowWithoutDialogs, EachStepEndsAtTheFirstDialogThatCannotBeShown) {
  struct Case {
    const char* appPath;   // WIN.INI's AppPath: the client, or nothing found
    const char* failed;    // the one dialog that was tried
  } cases[] = {
      {"C:\\ZUB25", "Failed to run dialog 201"},  // Welcome, not then 205 again and again
      {"", "Failed to run dialog 215"},           // not found: no directory asked
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
    DialogsReset();
    DestDir[0] = 0;
    UserExit = 0;
    WriteProfileString("VORA", "AppPath", cases[i].appPath);
    UpdateFlow();
    EXPECT_EQ(DialogsFailed, 1) << "row " << i;
    lstrcpy(DestDir, "C:\\ZUB");
    std::string log = FinishLog();
    EXPECT_EQ(Count(log, "Failed to run dialog"), 1u) << "row " << i << ": " << log;
    EXPECT_EQ(Count(log, cases[i].failed), 1u) << "row " << i << ": " << log;
    LogReset();
  }
}

TEST_F(FlowWithoutDialogs, AskDirectoryTakesADeadDialogAsCancel) {
  lstrcpy(DestDir, "C:\\ZUB25");
  EXPECT_EQ(AskDirectory(DLG_REVIEW, 0), 0);
  EXPECT_STREQ(DestDir, "C:\\ZUB25");
}

}  // namespace
