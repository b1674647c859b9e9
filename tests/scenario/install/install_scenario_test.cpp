// install_scenario_test.cpp - InstallFiles on a machine made with w16 init,
// from packages built with mkpkg: ordinary entries, system files and their
// in-use prompt, preserved entries, renames, the disk filling up at each
// step, and the decompressor's statuses as the loop sees them.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "app/globals.h"
#include "install/fileutil.h"
#include "install/install.h"
#include "install_fixture.h"
#include "package/package.h"
#include "ui/gauge.h"
#include "w16/layer.h"

namespace installtest {
namespace {

namespace fs = std::filesystem;

const uint32_t kArchiveStamp = DosStamp(1996, 3, 14, 10, 20, 30);
const uint32_t kOlder = DosStamp(1994, 1, 2, 3, 4, 6);
const uint32_t kNewer = DosStamp(1998, 12, 24, 18, 0, 0);

const char kDiskText[] =
    "Setup needs more disk space.\n\nPlease make more space available and select 'Retry' below.";
const char kInUseText[] =
    "Setup needs to install a new version of a system file that is currently in use.\n\n"
    "Please close any open applications, then select 'Retry' below to continue.";

bool HasLine(const std::string& log, const std::string& line) {
  return log.find(line + "\r\n") != std::string::npos;
}

bool InTranscript(const std::vector<std::string>& lines, const std::string& line) {
  for (const std::string& l : lines)
    if (l == line) return true;
  return false;
}

// ---- Ordinary entries -----------------------------------------------------------

TEST_F(InstallScenario, ExtractsEachEntryIntoItsDirectory) {
  const std::string vora = Content(70000, 1), tool = Content(5000, 2), merge = Content(3000, 3);
  Package("", {{"VORA.EXE", vora}, {"TOOL\\X.DAT", tool}, {"IDB\\MERGE.DB", merge}});
  Write("C:\\ZUB25\\VORA.EXE", "the old client");
  EXPECT_EQ(Install(), 1);
  EXPECT_EQ(FatalError, 0);
  EXPECT_EQ(Read("C:\\ZUB25\\VORA.EXE"), vora);
  EXPECT_EQ(Read("C:\\ZUB25\\TOOL\\X.DAT"), tool);  // TOOL made for it
  EXPECT_EQ(Read("C:\\ZUB25\\IDB\\MERGE.DB"), merge);
  EXPECT_STREQ(MergeDir, "C:\\ZUB25");
  EXPECT_FALSE(Exists("C:\\ZUB25\\decworkf"));
  EXPECT_TRUE(Exists("C:\\ZUB25\\unzip.dll"));
  std::vector<std::string> seen = Transcript();
  EXPECT_TRUE(InTranscript(seen, "text 200 503 \"C:\\\\ZUB25\\\\TOOL\\\\X.DAT\""));
  EXPECT_TRUE(InTranscript(seen, "dialog 200 closed"));
  std::string log = Log();
  EXPECT_NE(log.find("Preparing dest dir\r\nInstalling files\r\n"), std::string::npos) << log;
  EXPECT_TRUE(boxes.empty());
}

TEST_F(InstallScenario, WithoutAMergeDatabaseMergeDirStaysEmpty) {
  Package("", {{"VORA.EXE", Content(100, 1)}});
  EXPECT_EQ(Install(), 1);
  EXPECT_STREQ(MergeDir, "");
}

TEST_F(InstallScenario, PreservedEntriesAreCountedAndNeverWritten) {
  Package("preserve = TOOL\\*.INI\npreserve = *.*", {{"TOOL\\A.INI", "new a"},
                                                     {"TOOL\\B.INI", "new b"},
                                                     {"TOOL\\C.DAT", "new c"},
                                                     {"README.TXT", "new readme"}});
  Write("C:\\ZUB25\\TOOL\\A.INI", "the user's own a");
  EXPECT_EQ(Install(), 1);
  EXPECT_EQ(Read("C:\\ZUB25\\TOOL\\A.INI"), "the user's own a");
  EXPECT_FALSE(Exists("C:\\ZUB25\\TOOL\\B.INI"));
  EXPECT_EQ(Read("C:\\ZUB25\\TOOL\\C.DAT"), "new c");  // not directly in DestDir
  EXPECT_FALSE(Exists("C:\\ZUB25\\README.TXT"));
  std::string log = Log();
  for (const char* name : {"TOOL\\A.INI", "TOOL\\B.INI", "README.TXT"})
    EXPECT_TRUE(HasLine(log, std::string("Not installing ") + name + " (preserved)")) << log;
  EXPECT_FALSE(HasLine(log, "Not installing TOOL\\C.DAT (preserved)")) << log;
}

// ---- System files -----------------------------------------------------------------

struct SystemRow {
  const char* installedAt;  // where a copy is installed; null for none
  uint32_t installedStamp;
  const char* expectedAt;  // where the new copy must be
  bool replaced;
  const char* logLine;
};

void PrintTo(const SystemRow& row, std::ostream* out) {
  *out << (row.installedAt ? row.installedAt : "no copy") << ", " << row.logLine;
}

class SystemFiles : public InstallScenario, public ::testing::WithParamInterface<SystemRow> {};

TEST_P(SystemFiles, NewerReplacesWhereFoundEqualOrOlderRetains) {
  const SystemRow& row = GetParam();
  const std::string library = Content(40000, 7);
  Package("", {{"system\\ole2.dll", library, kArchiveStamp}, {"VORA.EXE", "client"}});
  if (row.installedAt) Write(row.installedAt, "the installed library", row.installedStamp);
  EXPECT_EQ(Install(), 1) << "fatal error " << FatalError;
  EXPECT_EQ(FatalError, 0);
  if (row.replaced) {
    EXPECT_EQ(Read(row.expectedAt), library);
    EXPECT_EQ(Stamp(row.expectedAt), kArchiveStamp);
  } else {
    EXPECT_EQ(Read(row.expectedAt), "the installed library");
    EXPECT_EQ(Stamp(row.expectedAt), row.installedStamp);
  }
  EXPECT_FALSE(Exists("C:\\ZUB25\\OLE2.DLL"));  // the extracted copy is gone in every case
  EXPECT_FALSE(Exists("C:\\WINDOWS\\SYSTEM\\decworks"));
  // A copy found in the Windows directory is replaced there, not moved.
  if (row.installedAt && std::string(row.installedAt) == "C:\\WINDOWS\\OLE2.DLL") {
    EXPECT_FALSE(Exists("C:\\WINDOWS\\SYSTEM\\OLE2.DLL"));
  }
  EXPECT_TRUE(InTranscript(Transcript(), "text 200 503 \"OLE2.DLL\""));
  std::string log = Log();
  EXPECT_TRUE(HasLine(log, row.logLine)) << log;
  EXPECT_TRUE(boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SystemFiles,
    ::testing::Values(SystemRow{nullptr, 0, "C:\\WINDOWS\\SYSTEM\\OLE2.DLL", true,
                                "Copy C:\\ZUB25\\ole2.dll -> C:\\WINDOWS\\SYSTEM\\ole2.dll"},
                      SystemRow{"C:\\WINDOWS\\SYSTEM\\OLE2.DLL", kArchiveStamp,
                                "C:\\WINDOWS\\SYSTEM\\OLE2.DLL", false, "Retaining existing"},
                      SystemRow{"C:\\WINDOWS\\SYSTEM\\OLE2.DLL", kNewer,
                                "C:\\WINDOWS\\SYSTEM\\OLE2.DLL", false, "Retaining existing"},
                      SystemRow{"C:\\WINDOWS\\SYSTEM\\OLE2.DLL", kOlder,
                                "C:\\WINDOWS\\SYSTEM\\OLE2.DLL", true, "Replacing existing"},
                      SystemRow{"C:\\WINDOWS\\OLE2.DLL", kOlder, "C:\\WINDOWS\\OLE2.DLL", true,
                                "Copy C:\\ZUB25\\ole2.dll -> C:\\WINDOWS\\OLE2.DLL"}));

// A program named INUSE16.DLL runs from inside the machine's drives, so the
// module counts as loaded: the in-use prompt until the program has ended.
class InUse : public InstallScenario {
 protected:
  InUse() : InstallScenario(MachineSpec{{"--running", "C"}, ""}) {}
  void SetUp() override {
    Package("preserve = VORA.CFG", {{"VORA.CFG", std::string(777, 'c')},
                                    {"system\\inuse16.dll", Content(20000, 5), kArchiveStamp},
                                    {"VORA.EXE", "client"}});
    Write("C:\\WINDOWS\\SYSTEM\\INUSE16.DLL", "the installed library", kOlder);
    fs::create_directories(Host("C:\\APPS"));
    std::string program = Host("C:\\APPS") + "/INUSE16.DLL";
    fs::copy_file("/bin/sleep", program);
    running = fork();
    if (running == 0) {
      execl(program.c_str(), program.c_str(), "60", static_cast<char*>(nullptr));
      _exit(127);
    }
    for (int waited = 0; waited < 500 && GetModuleHandle("INUSE16.DLL") == nullptr; ++waited)
      usleep(10000);
    ASSERT_NE(GetModuleHandle("INUSE16.DLL"), nullptr) << "waited 5 s for INUSE16.DLL to run";
  }
  void TearDown() override { End(); }
  void End() {
    if (running <= 0) return;
    kill(running, SIGKILL);
    waitpid(running, nullptr, 0);
    running = -1;
  }
  pid_t running = -1;
};

TEST_F(InUse, RetryAfterTheModuleIsGoneCopies) {
  // The gauge while the prompt is up: its range is the whole table, its
  // position what was done before this entry (the delivered library and the
  // preserved entry).
  LONG range = -1, position = -1;
  auto readGauge = [&] {
    HWND gauge = GetDlgItem(GetActiveWindow(), 502);
    range = GetWindowLong(gauge, GAUGE_RANGE);
    position = GetWindowLong(gauge, GAUGE_POSITION);
  };
  answers = {{IDRETRY, readGauge}, {IDRETRY, [this] { End(); }}};
  EXPECT_EQ(Install(), 1) << "fatal error " << FatalError;
  EXPECT_EQ(range, (LONG)PackageTable->totalSize);
  EXPECT_EQ(position, (LONG)PackageTable->entry[0]->installedSize + 777);
  EXPECT_EQ(PackageTable->entry[0]->installedSize + 777 + 20000 + 6, PackageTable->totalSize);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0], kInUseText);
  EXPECT_EQ(Stamp("C:\\WINDOWS\\SYSTEM\\INUSE16.DLL"), kArchiveStamp);
  EXPECT_EQ(Read("C:\\ZUB25\\VORA.EXE"), "client");
  std::string log = Log();
  EXPECT_NE(log.find("Replacing existing\r\nIn use; prompt\r\nIn use; prompt\r\nCopy "),
            std::string::npos)
      << log;
}

TEST_F(InUse, CancelIsAUserStop) {
  std::string error;
  ASSERT_TRUE(w16::LoadScript("expect dialog 212\nclick 408\n", &error)) << error;
  answers = {{IDCANCEL, nullptr}};
  EXPECT_EQ(Install(), 0);
  EXPECT_EQ(FatalError, 0);
  EXPECT_EQ(InstallCancelled, 1);
  EXPECT_EQ(Read("C:\\WINDOWS\\SYSTEM\\INUSE16.DLL"), "the installed library");
  EXPECT_TRUE(Exists("C:\\ZUB25\\INUSE16.DLL"));  // the extracted copy stays
  EXPECT_FALSE(Exists("C:\\ZUB25\\VORA.EXE"));    // the loop stopped
  std::vector<std::string> seen = Transcript();
  EXPECT_TRUE(InTranscript(seen, "result 212 408"));
  std::string log = Log();
  EXPECT_TRUE(HasLine(log, "User stopped install")) << log;
}

// ---- Renames ------------------------------------------------------------------------

// The source side is the process's current directory; here it is DestDir.
class Renames : public InstallScenario {
 protected:
  Renames() : InstallScenario(MachineSpec{{}, "[drives]\nD=fixed\n[drive D]\nfree=10M\n"}) {}
};

TEST_F(Renames, StarDotExtensionRenamesEachMatch) {
  Write("C:\\ZUB25\\A.OLD", "a");
  Write("C:\\ZUB25\\C.BAK", "an older backup");
  Write("C:\\ZUB25\\C.OLD", "c");
  Write("C:\\ZUB25\\TOOL\\X.TXT", "x");
  ChangeDirectory("C:\\ZUB25");
  Package("rename = *.OLD -> *.BAK\nrename = TOOL\\X.TXT -> Y.TXT", {{"VORA.EXE", "client"}});
  EXPECT_EQ(Install(), 1);
  EXPECT_EQ(Read("C:\\ZUB25\\A.BAK"), "a");
  EXPECT_EQ(Read("C:\\ZUB25\\C.BAK"), "c");  // an existing file is replaced
  EXPECT_EQ(Read("C:\\ZUB25\\TOOL\\Y.TXT"), "x");
  for (const char* gone : {"C:\\ZUB25\\A.OLD", "C:\\ZUB25\\C.OLD", "C:\\ZUB25\\TOOL\\X.TXT"})
    EXPECT_FALSE(Exists(gone)) << gone;
  std::string log = Log();
  EXPECT_TRUE(HasLine(log, "Rename: A.OLD -> C:\\ZUB25\\A.BAK")) << log;
  EXPECT_TRUE(HasLine(log, "Rename: TOOL\\X.TXT -> C:\\ZUB25\\TOOL\\Y.TXT")) << log;
  EXPECT_FALSE(HasLine(log, "Rename failed")) << log;
}

TEST_F(Renames, AcrossDrivesFailsWithTheTargetUntouched) {
  Write("D:\\ELSE\\A.OLD", "a");
  Write("C:\\ZUB25\\A.BAK", "the backup that stays");
  ChangeDirectory("D:\\ELSE");
  Package("rename = *.OLD -> *.BAK", {{"VORA.EXE", "client"}});
  EXPECT_EQ(Install(), 1);
  EXPECT_EQ(Read("C:\\ZUB25\\A.BAK"), "the backup that stays");
  EXPECT_EQ(Read("D:\\ELSE\\A.OLD"), "a");
  EXPECT_EQ(Read("C:\\ZUB25\\VORA.EXE"), "client");  // the install goes on
  std::string log = Log();
  EXPECT_NE(log.find("Rename: A.OLD -> C:\\ZUB25\\A.BAK\r\nRename failed\r\n"), std::string::npos)
      << log;
  for (const auto& item : fs::directory_iterator(Host("C:\\ZUB25")))
    EXPECT_EQ(item.path().filename().string().rfind("decold", 0), std::string::npos) << item.path();
}

TEST_F(Renames, ARenameOntoItselfKeepsTheFile) {
  Write("C:\\ZUB25\\SAME.DAT", "kept");
  ChangeDirectory("C:\\ZUB25");
  Package("rename = SAME.DAT -> same.dat", {{"VORA.EXE", "client"}});
  EXPECT_EQ(Install(), 1);
  EXPECT_EQ(Read("C:\\ZUB25\\SAME.DAT"), "kept");
  std::string log = Log();
  EXPECT_NE(log.find("Rename: SAME.DAT -> C:\\ZUB25\\same.dat\r\nRename failed\r\n"),
            std::string::npos)
      << log;
}

TEST_F(Renames, SeveralMatchesForOneNameKeepEveryFile) {
  Write("C:\\ZUB25\\A.LOG", "a");
  Write("C:\\ZUB25\\B.LOG", "b");
  Write("C:\\ZUB25\\X.ONE", "one");
  Write("C:\\ZUB25\\X.TWO", "two");
  ChangeDirectory("C:\\ZUB25");
  Package("rename = *.LOG -> OLD.LOG\nrename = X.* -> *.BAK", {{"VORA.EXE", "client"}});
  EXPECT_EQ(Install(), 1);
  // One of each group took the new name; the others stay as they were.
  std::string kept = Read("C:\\ZUB25\\OLD.LOG");
  EXPECT_TRUE(kept == "a" || kept == "b") << kept;
  EXPECT_EQ(Read(kept == "a" ? "C:\\ZUB25\\B.LOG" : "C:\\ZUB25\\A.LOG"), kept == "a" ? "b" : "a");
  std::string bak = Read("C:\\ZUB25\\X.BAK");
  EXPECT_TRUE(bak == "one" || bak == "two") << bak;
  EXPECT_EQ(Read(bak == "one" ? "C:\\ZUB25\\X.TWO" : "C:\\ZUB25\\X.ONE"),
            bak == "one" ? "two" : "one");
  std::string log = Log();
  size_t failures = 0;
  for (size_t at = log.find("Rename failed\r\n"); at != std::string::npos;
       at = log.find("Rename failed\r\n", at + 1))
    ++failures;
  EXPECT_EQ(failures, 2u) << log;
}

// ---- The disk filling up ------------------------------------------------------------

// C: offers 512 KiB in 512-byte clusters; FILLER takes most of it.
class FullDisk : public InstallScenario {
 protected:
  FullDisk() : InstallScenario(MachineSpec{{"--free", "C=1M"}, "[drive C]\ncluster=512\n"}) {}
  // Writes C:\FILLER.DAT through the layer, so that the drive counts it.
  void Fill(size_t leave) {
    struct diskfree_t space;
    ASSERT_EQ(_dos_getdiskfree(3, &space), 0u);
    size_t free = static_cast<size_t>(space.avail_clusters) * 512;
    ASSERT_GT(free, leave);
    std::string filler(free - leave, 'f');
    HFILE file = _lcreat("C:\\FILLER.DAT", 0);
    ASSERT_NE(file, HFILE_ERROR);
    for (size_t at = 0; at < filler.size(); at += 32768) {
      UINT count = static_cast<UINT>(std::min<size_t>(32768, filler.size() - at));
      ASSERT_EQ(_lwrite(file, filler.data() + at, count), count);
    }
    _lclose(file);
  }
  void Unfill() { EXPECT_EQ(FileDelete("C:\\FILLER.DAT"), 1); }
};

// One step meets the full disk; the user frees space and answers Retry, or
// answers Cancel. Every size is in 512-byte clusters of the 1 MiB drive.
struct FullRow {
  const char* step;
  const char* entry;  // the package's one entry besides unzip.dll
  size_t size;        // its size; compressible runs unless noisy
  bool noisy;
  size_t leave;           // bytes left free once the filler is written
  const char* placedAt;   // where the file ends up
  const char* installed;  // what stands there before (null: nothing)
  WORD cancelFatal;       // the fatal error of Cancel
  const char* left;       // what stands at placedAt after Cancel (null: nothing)
};

void PrintTo(const FullRow& row, std::ostream* out) { *out << "full during " << row.step; }

class FullDiskRows : public FullDisk,
                     public ::testing::WithParamInterface<std::tuple<FullRow, bool>> {};

TEST_P(FullDiskRows, RetryAfterFreeingSpaceInstallsWholeAndCancelLeavesNoPartialFile) {
  const FullRow& row = std::get<0>(GetParam());
  const bool retry = std::get<1>(GetParam());
  const std::string data = row.noisy ? Content(row.size, 4) : std::string(row.size, 'z');
  {
    SCOPED_TRACE(std::string(row.step) + (retry ? ", Retry" : ", Cancel"));
    Package("", {{row.entry, data, kArchiveStamp}});
    if (row.installed) Write(row.placedAt, row.installed, kOlder);
    Fill(row.leave);
    if (retry) answers.push_back({IDRETRY, [this] { Unfill(); }});
    EXPECT_EQ(Install(), retry ? 1 : 0);
    EXPECT_EQ(FatalError, retry ? 0 : row.cancelFatal);
    ASSERT_GE(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], kDiskText);
    if (retry) {
      EXPECT_EQ(Read(row.placedAt), data);
    } else if (row.left) {
      EXPECT_EQ(Read(row.placedAt), row.left);
      EXPECT_EQ(Stamp(row.placedAt), kOlder);
      Unfill();
    } else {
      EXPECT_FALSE(Exists(row.placedAt));
      Unfill();
    }
    EXPECT_FALSE(Exists("C:\\WINDOWS\\SYSTEM\\decworks"));
    if (!retry && row.cancelFatal == 30) {
      EXPECT_TRUE(HasLine(Log(), "Copy failed"));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, FullDiskRows,
    ::testing::Combine(
        ::testing::Values(
            // The library fits, its archive (noise, so the archive is large) does not.
            FullRow{"staging", "DATA.BIN", 200000, true, 100000, "C:\\ZUB25\\DATA.BIN", nullptr, 9,
                    nullptr},
            // Library and archive fit, the inflated runs do not; the old file went first.
            FullRow{"extraction", "DATA.BIN", 300000, false, 100000, "C:\\ZUB25\\DATA.BIN",
                    "the old data", 1050, nullptr},
            // Everything fits up to the second copy of the library.
            FullRow{"system file copy", "system\\ole2.dll", 150000, true, 330000,
                    "C:\\WINDOWS\\SYSTEM\\OLE2.DLL", "the installed library", 30,
                    "the installed library"}),
        ::testing::Bool()));

// ---- The decompressor's statuses ------------------------------------------------------

// Finds the archive of entry NAME in the package bytes.
size_t ArchiveOffset(const std::string& bytes, const std::string& name) {
  for (WORD i = 0; i < PackageTable->count; ++i)
    if (name == PackageTable->entry[i]->name) return PackageTable->entry[i]->archiveOffset;
  ADD_FAILURE() << "no entry " << name;
  return bytes.size();
}

TEST_F(InstallScenario, ADamagedArchiveIsError1002AtOnce) {
  Package("", {{"VORA.EXE", Content(5000, 1)}});
  // No end-of-central-directory record: not a ZIP archive any more.
  size_t at =
      PackageBytes().find(std::string("PK\x05\x06", 4), ArchiveOffset(PackageBytes(), "VORA.EXE"));
  ASSERT_NE(at, std::string::npos);
  PackageBytes().replace(at, 4, "XXXX");
  ASSERT_TRUE(ReadPackage());
  EXPECT_EQ(Install(), 0);
  EXPECT_EQ(FatalError, 1002);
  EXPECT_TRUE(boxes.empty());
  EXPECT_FALSE(Exists("C:\\ZUB25\\VORA.EXE"));
  EXPECT_TRUE(Exists("C:\\ZUB25\\decworkf"));  // a stop leaves the staging file
}

TEST_F(InstallScenario, AMemberOneByteShortIsError21WithTheStagingFileGone) {
  Package("", {{"VORA.EXE", Content(5000, 1)}});
  // The table says one byte more than the member holds.
  std::string& bytes = PackageBytes();
  size_t at = bytes.find("VORA.EXE") + 8;
  uint32_t size = static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8;
  ASSERT_EQ(size, 5000u);
  bytes[at] = static_cast<char>((size + 1) & 0xFF);
  bytes[at + 1] = static_cast<char>((size + 1) >> 8);
  ASSERT_TRUE(ReadPackage());
  EXPECT_EQ(Install(), 0);
  EXPECT_EQ(FatalError, 21);
  EXPECT_FALSE(Exists("C:\\ZUB25\\decworkf"));
  EXPECT_FALSE(Exists("C:\\ZUB25\\VORA.EXE"));  // no short file under the client's name
}

// The stand-in library replaces unzip.dll in DestDir (the package carries none).
struct StatusRow {
  const char* statuses;  // the stand-in's results, one per call
  size_t retries;        // prompts answered Retry before one is answered Cancel
  BOOL result;
  WORD fatal;
  size_t boxes;
  const char* boxText;  // how each box begins
};

const char kMemory[] = "There isn't enough memory available to continue.";
const char kDisk[] = "Setup needs more disk space.";

void PrintTo(const StatusRow& row, std::ostream* out) { *out << "statuses " << row.statuses; }

class Statuses : public InstallScenario, public ::testing::WithParamInterface<StatusRow> {};

TEST_P(Statuses, AsTheLoopSeesThem) {
  const StatusRow& row = GetParam();
  const std::string data = Content(3000, 9);
  Package("", {{"VORA.EXE", data}}, false);
  fs::create_directories(Host("C:\\ZUB25"));
  fs::copy_file(SCRIPTED_UNZIP, Host("C:\\ZUB25") + "/unzip.dll");
  setenv("ZUB_REAL_UNZIP", (std::string(ZUB_BIN_DIR) + "/unzip.dll").c_str(), 1);
  setenv("ZUB_UNZIP_STATUSES", row.statuses, 1);
  answers.assign(row.retries, Answer{IDRETRY, nullptr});
  EXPECT_EQ(Install(), row.result) << row.statuses;
  EXPECT_EQ(FatalError, row.fatal) << row.statuses;
  EXPECT_EQ(boxes.size(), row.boxes) << row.statuses;
  for (const std::string& box : boxes) EXPECT_EQ(box.rfind(row.boxText, 0), 0u) << box;
  if (row.result) {
    EXPECT_EQ(Read("C:\\ZUB25\\VORA.EXE"), data) << row.statuses;
  }
  unsetenv("ZUB_UNZIP_STATUSES");
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Statuses,
    ::testing::Values(StatusRow{"1", 0, 1, 0, 0, ""},  // 1 is success, as 0 is
                      StatusRow{"50,1", 1, 1, 0, 1, kDisk},
                      StatusRow{"50,50", 1, 0, 1050, 2, kDisk},
                      StatusRow{"4,-5,0", 2, 1, 0, 2, kMemory},
                      StatusRow{"-5", 0, 0, 995, 1, kMemory},  // Cancel: 1000 - 5
                      StatusRow{"4", 0, 0, 1004, 1, kMemory},
                      StatusRow{"2", 0, 0, 1002, 0, ""},  // at once, no prompt
                      StatusRow{"-1", 0, 0, 999, 0, ""},
                      StatusRow{"-1000", 0, 0, 1000, 0, ""}));  // would wrap to 0

}  // namespace
}  // namespace installtest
