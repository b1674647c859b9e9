// update_scenario_test.cpp - whole runs of setup, one or more rows of the
// update flow's states each: where the client is found, what the user
// chooses in each dialog, and what the run leaves: its log line by line,
// the client's files and database, WIN.INI, and nothing else changed when
// the user leaves.
#include <sys/xattr.h>

#include <filesystem>
#include <string>
#include <vector>

#include "idb/idb.h"
#include "idb_fixture.h"
#include "update_fixture.h"

namespace {

namespace fs = std::filesystem;
using updatetest::HasInOrder;
using updatetest::UpdatedRecords;
using updatetest::UpdateTest;
using updatetest::Version;

const std::string kAccepted = Version(0x5A, 0x02);  // the package accepts 0x025A
const std::string kRejected = Version(0x5A, 0x04);
const char kInvalidBox[] = "expect box \"You've entered a directory name that is not valid.";
const char kNoRoomBox[] = "expect box \"There isn't enough room on the drive you specified";

// The build makes setup before these tests; without it they fail, never skip.
#define ASSERT_SETUP_BUILT() \
  ASSERT_TRUE(fs::exists(std::string(ZUB_BIN_DIR) + "/setup")) << "setup is not built"

// The lines of a successful update of DIR, from the merge on.
std::vector<std::string> MergeLines() {
  return {"Old version: 0.0",
          "Wrote GID 335544576 (size 18)",
          "Wrote GID 335544832 (size 4)",
          "Wrote GID 16777984 (size 9)",
          "New version: 90.3",
          "Peak handles = *"};
}

std::vector<std::string> Join(std::vector<std::string> first, const std::vector<std::string>& then) {
  first.insert(first.end(), then.begin(), then.end());
  return first;
}

// What a successful update leaves in DIR: the new program, every record of
// both databases with the version stamped, no MERGE.DB, WIN.INI naming it.
void ExpectUpdated(const UpdateTest& test, const std::string& dir) {
  EXPECT_EQ(test.machine.readFile(test.Host(dir + "\\VORA.EXE")), "MZ client 90.3");
  EXPECT_TRUE(idbtest::SameRecords(test.Records(dir + "\\IDB\\MAIN.IDX"), UpdatedRecords(kAccepted)));
  EXPECT_FALSE(fs::exists(test.Host(dir + "\\IDB\\MERGE.DB")));
  EXPECT_EQ(test.AppPath(), dir);
  EXPECT_EQ(test.machine.readFile(test.Host("C:\\WINDOWS\\SYSTEM\\OLE2.DLL")), updatetest::kNewLibrary);
}

// Every file of the drives as it was, and no log anywhere.
void ExpectUnchanged(const UpdateTest& test, const std::string& before) {
  EXPECT_EQ(test.Snapshot(), before);
  EXPECT_EQ(test.LogFiles(), std::vector<std::string>{});
}

class FlowTest : public UpdateTest {
 protected:
  // D: a second fixed drive; E: a network drive; F: a fixed drive too full
  // for the update.
  FlowTest() : UpdateTest("[drives]\nD=fixed\nE=remote\nF=fixed\n[drive F]\nfree=4K\ncluster=512\n") {
    for (const char* drive : {"D:\\", "E:\\", "F:\\"}) fs::create_directories(Host(drive));
  }
};

// Search → Welcome → Update → space gate → install → merge → done.
TEST_F(FlowTest, WinIniNamesAnAcceptedClientAndUpdateRunsToTheEnd) {
  ASSERT_SETUP_BUILT();
  Client("C:\\ZUB25", kAccepted, 3);
  Client("C:\\OTHER", kAccepted, 9);  // later, but no disk is walked
  AppPath("C:\\ZUB25");
  updatetest::RunResult run = Run("expect dialog 201\nclick 401\nexpect dialog 213\nclick 408\n");
  EXPECT_EQ(run.status, 0) << run.stderrText;
  std::vector<std::string> log = LogLines("C:\\ZUB25\\update.log");
  EXPECT_TRUE(HasInOrder(log, Join({"AppPath = C:\\ZUB25",
                                    "CFA:Time for C:\\ZUB25\\IDB\\MAIN.IDX = *",
                                    "IAB:Verdict for C:\\ZUB25\\IDB\\MAIN.IDX (build 5A) = yes",
                                    "Most recent = C:\\ZUB25"},
                                   MergeLines())));
  for (const std::string& line : log) EXPECT_EQ(line.find("OTHER"), std::string::npos) << line;
  ExpectUpdated(*this, "C:\\ZUB25");
  EXPECT_EQ(LogFiles(), std::vector<std::string>{"/drive_c/ZUB25/update.log"});
}

// WIN.INI names a rejected client: the walk skips A: (removable), E:
// (network), what lies below a candidate, dot and hidden directories, and
// finds the client on D:, the second fixed drive.
TEST_F(FlowTest, ARejectedClientInWinIniSendsTheSearchOverTheFixedDrives) {
  ASSERT_SETUP_BUILT();
  Client("C:\\OLD", kRejected, 20);
  Client("C:\\OLD\\INNER", kAccepted, 21);
  Client("C:\\HID", kAccepted, 22);
  ASSERT_EQ(setxattr(Host("C:\\HID").c_str(), "user.DOSATTRIB", "0x12", 4, 0), 0);
  machine.writeFile(Host("C:\\.DOT") + "/VORA.EXE", "MZ");
  machine.writeFile(Host("C:\\.DOT") + "/IDB/MAIN.IDX", idbtest::Database({{GID_VERSION, kAccepted}}));
  Client("A:\\ZUB", kAccepted, 23);
  Client("E:\\ZUB", kAccepted, 24);
  Client("D:\\APPS\\ZUB25", kAccepted, 2);
  AppPath("C:\\OLD");
  updatetest::RunResult run = Run("expect dialog 201\nclick 401\nexpect dialog 213\nclick 408\n");
  EXPECT_EQ(run.status, 0) << run.stderrText;
  std::vector<std::string> log = LogLines("D:\\APPS\\ZUB25\\update.log");
  EXPECT_TRUE(HasInOrder(log, Join({"AppPath = C:\\OLD",
                                    "IAB:Verdict for C:\\OLD\\IDB\\MAIN.IDX (build 5A) = no",
                                    "IAB:Verdict for C:\\OLD\\IDB\\MAIN.IDX (build 5A) = no",
                                    "IAB:Verdict for D:\\APPS\\ZUB25\\IDB\\MAIN.IDX (build 5A) = yes",
                                    "Most recent = D:\\APPS\\ZUB25"},
                                   MergeLines())));
  for (const std::string& line : log)
    for (const char* never : {"INNER", "HID", ".DOT", "A:\\", "E:\\"})
      EXPECT_EQ(line.find(never), std::string::npos) << line;
  ExpectUpdated(*this, "D:\\APPS\\ZUB25");
}

TEST_F(FlowTest, OfTwoAcceptedClientsTheLaterDatabaseWins) {
  ASSERT_SETUP_BUILT();
  Client("C:\\EARLY", kAccepted, 4);
  Client("D:\\LATE", kAccepted, 5);
  updatetest::RunResult run = Run("expect dialog 201\nclick 401\nexpect dialog 213\nclick 408\n");
  EXPECT_EQ(run.status, 0) << run.stderrText;
  EXPECT_TRUE(HasInOrder(LogLines("D:\\LATE\\update.log"),
                         {"IAB:Verdict for C:\\EARLY\\IDB\\MAIN.IDX (build 5A) = yes",
                          "IAB:Verdict for D:\\LATE\\IDB\\MAIN.IDX (build 5A) = yes",
                          "Most recent = D:\\LATE", "New version: 90.3"}));
  ExpectUpdated(*this, "D:\\LATE");
  idbtest::Records early = {{GID_VERSION, kAccepted}};
  for (const idbtest::Rec& rec : updatetest::kClientRecords) early[rec.gid] = rec.data;
  EXPECT_TRUE(idbtest::SameRecords(Records("C:\\EARLY\\IDB\\MAIN.IDX"), early));
  EXPECT_EQ(machine.readFile(Host("C:\\EARLY\\VORA.EXE")), "MZ client 90.2");
}

// Not found: a typed directory that fails a check gets the box and dialog
// 215 again; one typed in lower case that holds an accepted client (below a
// rejected one, where the walk never looks) goes on to Welcome.
TEST_F(FlowTest, NothingFoundAndATypedDirectoryIsAccepted) {
  ASSERT_SETUP_BUILT();
  Client("C:\\OLD", kRejected, 20);
  Client("C:\\OLD\\ZUB25", kAccepted, 3);
  updatetest::RunResult run = Run(std::string("expect dialog 215\ntype c:\\\nclick 408\n") + kInvalidBox +
                                  "\"\nclick \"OK\"\nexpect dialog 215\ntype c:\\old\\zub25\nclick 408\n"
                                  "expect dialog 201\nclick 401\nexpect dialog 213\nclick 408\n");
  EXPECT_EQ(run.status, 0) << run.stderrText;
  EXPECT_TRUE(HasInOrder(LogLines("C:\\OLD\\ZUB25\\update.log"),
                         Join({"No previous ver found",
                               "IAB:Verdict for C:\\OLD\\ZUB25\\IDB\\MAIN.IDX (build 5A) = yes"},
                              MergeLines())));
  ExpectUpdated(*this, "C:\\OLD\\ZUB25");
}

TEST_F(FlowTest, NotFoundThenExitEndsAtOnceWithoutALog) {
  ASSERT_SETUP_BUILT();
  Client("C:\\OLD", kRejected, 20);
  const std::string before = Snapshot();
  updatetest::RunResult run = Run("expect dialog 215\nclick 406\n");
  EXPECT_EQ(run.status, 0) << run.stderrText;
  for (const std::string& line : run.transcript) EXPECT_EQ(line.find("205"), std::string::npos) << line;
  ExpectUnchanged(*this, before);
}

// Review: Install with a directory that is not valid, Restore, Install with
// a directory on a drive without room, Cancel back to Welcome, Review again
// and Install with a valid directory, which goes straight to the install.
TEST_F(FlowTest, ReviewChecksWhatIsTypedAndRestoreBringsBackTheFoundDirectory) {
  ASSERT_SETUP_BUILT();
  Client("C:\\ZUB25", kAccepted, 3);
  Client("C:\\OLD", kRejected, 2);
  Client("C:\\OLD\\OTHER", kAccepted, 1);
  Client("F:\\FULL", kAccepted, 1);
  AppPath("C:\\ZUB25");
  updatetest::RunResult run =
      Run(std::string("expect dialog 201\nclick 402\nexpect dialog 208\ntype C:\\NOWHERE\nclick 408\n") +
          kInvalidBox + "\"\nclick \"OK\"\nexpect dialog 208\nclick 409\nwhen 208 501 \"C:\\\\ZUB25\"\n" +
          "type F:\\FULL\nclick 408\n" + kNoRoomBox + "\"\nclick \"OK\"\nclick 406\n" +
          "expect dialog 201\nclick 402\ntype c:\\old\\other\nclick 408\nexpect dialog 213\nclick 408\n");
  EXPECT_EQ(run.status, 0) << run.stderrText;
  EXPECT_TRUE(HasInOrder(LogLines("C:\\OLD\\OTHER\\update.log"),
                         Join({"Most recent = C:\\ZUB25",
                               "IAB:Verdict for F:\\FULL\\IDB\\MAIN.IDX (build 5A) = yes",
                               "IAB:Verdict for C:\\OLD\\OTHER\\IDB\\MAIN.IDX (build 5A) = yes"},
                              MergeLines())));
  ExpectUpdated(*this, "C:\\OLD\\OTHER");
  EXPECT_EQ(machine.readFile(Host("C:\\ZUB25\\VORA.EXE")), "MZ client 90.2");
  for (const std::string& line : run.transcript)
    EXPECT_EQ(line.find("There is not enough disk space"), std::string::npos) << line;
}

TEST_F(FlowTest, ExitThenResumeShowsWelcomeAgain) {
  ASSERT_SETUP_BUILT();
  Client("C:\\ZUB25", kAccepted, 3);
  updatetest::RunResult run = Run(
      "expect dialog 201\nclick 403\nexpect dialog 205\nclick 407\nexpect dialog 201\nclick 401\n"
      "expect dialog 213\nclick 408\n");
  EXPECT_EQ(run.status, 0) << run.stderrText;
  std::vector<std::string> log = LogLines("C:\\ZUB25\\update.log");
  EXPECT_TRUE(HasInOrder(log, Join({"Most recent = C:\\ZUB25"}, MergeLines())));
  for (const std::string& line : log) EXPECT_NE(line, "User exit");
  ExpectUpdated(*this, "C:\\ZUB25");
}

TEST_F(FlowTest, ExitThenExitChangesNothing) {
  ASSERT_SETUP_BUILT();
  Client("C:\\ZUB25", kAccepted, 3);
  AppPath("C:\\ZUB25");
  const std::string before = Snapshot();
  updatetest::RunResult run = Run("expect dialog 201\nclick 403\nexpect dialog 205\nclick 403\n");
  EXPECT_EQ(run.status, 0) << run.stderrText;
  std::vector<std::string> log = LogLines("C:\\ZUB25\\update.log");
  EXPECT_TRUE(HasInOrder(log, {"Most recent = C:\\ZUB25", "User exit", "Peak handles = *"}));
  EXPECT_EQ(log.back().rfind("Peak handles = ", 0), 0u);
  fs::remove(Host("C:\\ZUB25\\update.log"));
  EXPECT_EQ(Snapshot(), before);
  EXPECT_TRUE(LogFiles().empty());
}

// Exit in the search dialog: Resume lets the walk go on and find the
// client; Exit ends the run with nothing found and no log.
TEST_F(FlowTest, ExitDuringTheSearch) {
  ASSERT_SETUP_BUILT();
  Client("C:\\A1", kRejected, 3);
  Client("D:\\ZUB", kAccepted, 4);
  updatetest::RunResult resumed = Run(
      "when 202 501 \"C:\\\\A1\"\nclick 403\nexpect dialog 205\nclick 407\nexpect dialog 201\n"
      "click 401\nexpect dialog 213\nclick 408\n");
  EXPECT_EQ(resumed.status, 0) << resumed.stderrText;
  ExpectUpdated(*this, "D:\\ZUB");

  AppPath("");
  fs::remove(Host("D:\\ZUB\\update.log"));
  const std::string before = Snapshot();
  updatetest::RunResult left =
      Run("when 202 501 \"C:\\\\A1\"\nclick 403\nexpect dialog 205\nclick 403\n");
  EXPECT_EQ(left.status, 0) << left.stderrText;
  ExpectUnchanged(*this, before);
}

// The space gate: Retry measures again, Cancel ends the run with no fatal
// error and nothing installed.
TEST_F(FlowTest, NotEnoughRoomForUpdateAsksRetryOrCancel) {
  ASSERT_SETUP_BUILT();
  Client("F:\\ZUB", kAccepted, 4);
  const std::string before = Snapshot();
  updatetest::RunResult run = Run(
      "expect dialog 201\nclick 401\nexpect box \"There is not enough disk space\"\nclick \"Retry\"\n"
      "expect box \"There is not enough disk space\"\nclick \"Cancel\"\n");
  EXPECT_EQ(run.status, 0) << run.stderrText;
  std::vector<std::string> log = LogLines("F:\\ZUB\\update.log");
  EXPECT_TRUE(HasInOrder(log, {"Most recent = F:\\ZUB", "Peak handles = *"}));
  for (const std::string& line : log) EXPECT_EQ(line.find("Fatal"), std::string::npos) << line;
  fs::remove(Host("F:\\ZUB\\update.log"));
  EXPECT_EQ(Snapshot(), before);
}

// The merge fails: the client database is found under another name, so the
// client is accepted, but there is no IDB\MAIN.IDX to merge into.
TEST_F(FlowTest, AMergeThatCannotOpenTheMainDatabaseEndsWithFatalError22) {
  ASSERT_SETUP_BUILT();
  Client("C:\\ZUB25", kAccepted, 3);
  fs::rename(Host("C:\\ZUB25\\IDB\\MAIN.IDX"), Host("C:\\ZUB25\\IDB\\CLIENT.DB"));
  AppPath("C:\\ZUB25");
  updatetest::RunResult run = Run(
      "expect dialog 201\nclick 401\nexpect box \"An error (#22) has occurred\"\nclick \"OK\"\n");
  EXPECT_EQ(run.status, 1) << run.stderrText;
  EXPECT_TRUE(HasInOrder(LogLines("C:\\update.log"), {"Most recent = C:\\ZUB25", "Peak handles = *",
                                                      "Fatal error #22"}));
  EXPECT_TRUE(fs::exists(Host("C:\\ZUB25\\IDB\\MERGE.DB")));
  EXPECT_EQ(AppPath(), "C:\\ZUB25");
}

// The install stopped by the user: the system library is in use, and
// Cancel at its prompt stops the install with dialog 212; nothing is merged.
class InUseFlow : public UpdateTest {
 protected:
  InUseFlow() : UpdateTest("[modules]\nloaded=OLE2.DLL\n") {}
};

TEST_F(InUseFlow, AStoppedInstallEndsTheFlowWithoutAMerge) {
  ASSERT_SETUP_BUILT();
  Client("C:\\ZUB25", kAccepted, 3);
  OldLibrary();
  AppPath("C:\\ZUB25");
  const std::string database = machine.readFile(Host("C:\\ZUB25\\IDB\\MAIN.IDX"));
  updatetest::RunResult run = Run(
      "expect dialog 201\nclick 401\nexpect box \"Setup needs to install a new version of a system "
      "file\"\nclick \"Cancel\"\nexpect dialog 212\nclick 408\n");
  EXPECT_EQ(run.status, 0) << run.stderrText;
  std::vector<std::string> log = LogLines("C:\\ZUB25\\update.log");
  EXPECT_TRUE(HasInOrder(log, {"Most recent = C:\\ZUB25", "Installing files", "User stopped install",
                               "Peak handles = *"}));
  for (const std::string& line : log) EXPECT_EQ(line.find("version:"), std::string::npos) << line;
  EXPECT_EQ(machine.readFile(Host("C:\\ZUB25\\IDB\\MAIN.IDX")), database);
  EXPECT_EQ(machine.readFile(Host("C:\\WINDOWS\\SYSTEM\\OLE2.DLL")), updatetest::kOldLibrary);
  for (const std::string& line : run.transcript) EXPECT_EQ(line.find("dialog 213"), std::string::npos) << line;
}

}  // namespace
