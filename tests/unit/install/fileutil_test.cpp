// fileutil_test.cpp - the path and file utilities: joining and splitting
// paths, directory chains, file tests, the copy with its date and time, the
// disk-full retry and the cluster arithmetic of the free-space test.
#include "install/fileutil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/globals.h"
#include "mem/mem.h"
#include "temp_machine.h"
#include "w16/layer.h"

namespace fs = std::filesystem;

namespace {

// ---- Paths: pure string work, no machine needed beyond the layer's lstr*. ----

TEST(BuildPathTest, JoinsPiecesByItsRules) {
  // Sized to sit on both sides of the length limit: 2 + 1 + 140 = 143 characters still fit, while
  // 4 + 1 + 140 = 145 do not. The refusal leaves an empty string, because a cut path could name
  // some other file.
  const std::string longPiece(140, 'A');
  struct Case {
    // Slots that a row leaves out are null, and the first null ends the argument list, so the
    // empty row passes no piece at all. The rows show one trailing backslash taken off a piece
    // before the separator goes in, and an empty piece adding neither text nor separator.
    const char* pieces[4];
    std::string expected;
  } cases[] = {
      {{"D:\\", "APP"}, "D:\\APP"},
      {{"D:\\"}, "D:"},
      {{"", "IDB"}, "IDB"},
      {{"C:\\ZUB25", "IDB\\"}, "C:\\ZUB25\\IDB"},
      {{"C:\\ZUB25", "IDB\\MAIN.IDX"}, "C:\\ZUB25\\IDB\\MAIN.IDX"},
      {{"C:\\ZUB25", "IDB", "MAIN.IDX"}, "C:\\ZUB25\\IDB\\MAIN.IDX"},
      {{"C:\\ZUB25\\", "", "IDB", "MAIN.IDX"}, "C:\\ZUB25\\IDB\\MAIN.IDX"},
      {{"C:\\ZUB25", "\\IDB"}, "C:\\ZUB25\\\\IDB"},  // a leading backslash doubles
      {{"A\\\\"}, "A\\"},                            // only one backslash goes
      {{"\\"}, ""},
      {{}, ""},
      {{"C:", longPiece.c_str()}, "C:\\" + longPiece},  // 143 characters
      {{"C:\\X", longPiece.c_str()}, ""},               // 145: refused, not cut
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
    // The old content shows that an empty result is really written: without it, a call that left
    // the buffer untouched could pass the rows that expect "".
    char out[PATH_SIZE] = "garbage";
    const char* const* p = cases[i].pieces;
    // The destination comes back even for the refused path, so a caller finds out about a refusal
    // from the empty string, not from the return value.
    EXPECT_EQ(BuildPath(out, p[0], p[1], p[2], p[3], NULL), out) << "row " << i;
    EXPECT_EQ(std::string(out), cases[i].expected) << "row " << i;
  }
}

// With no destination the joined path comes in a block of the mem module, which the caller owns
// and gives back with MemFree.
TEST(BuildPathTest, NullDestinationGivesAFreshBlock) {
  MemReset();
  LPSTR joined = BuildPath(NULL, "C:\\ZUB25", "IDB", "MAIN.IDX", NULL);
  ASSERT_NE(joined, nullptr);
  EXPECT_STREQ(joined, "C:\\ZUB25\\IDB\\MAIN.IDX");
  EXPECT_EQ(MemFree(joined), 1);
  MemReleaseAll();
}

// The three splitters look for different dots. PathExtension takes the last dot of the whole path
// and accepts at most three characters after it, so C:\V1.2\F gives 2\F while C:\V1.2\FILE gives
// none. PathBaseName looks only at the name, stops at its first dot and keeps at most eight
// characters.
TEST(PathPartsTest, DirNameExtensionBase) {
  struct Case {
    const char* path;
    const char* dir;
    const char* name;
    const char* extension;  // null: no extension
    const char* base;
  } cases[] = {
      {"system\\ole2.dll", "system", "ole2.dll", "dll", "ole2"},
      {"VORA.EXE", "", "VORA.EXE", "EXE", "VORA"},
      {"C:\\ZUB25\\IDB\\MAIN.IDX", "C:\\ZUB25\\IDB", "MAIN.IDX", "IDX", "MAIN"},
      {"C:\\README", "C:", "README", nullptr, "README"},
      {"C:\\DATA.TEXT", "C:", "DATA.TEXT", nullptr, "DATA"},  // four characters
      {"C:\\NOTES.TX", "C:", "NOTES.TX", "TX", "NOTES"},
      {"C:\\ABCDEFGHIJKL.DAT", "C:", "ABCDEFGHIJKL.DAT", "DAT", "ABCDEFGH"},
      {"C:\\A.B.C", "C:", "A.B.C", "C", "A"},                   // last dot; first for the base
      {"C:\\V1.2\\FILE", "C:\\V1.2", "FILE", nullptr, "FILE"},  // the dot of the whole path
      {"C:\\V1.2\\F", "C:\\V1.2", "F", "2\\F", "F"},
      {"C:\\FILE.", "C:", "FILE.", "", "FILE"},
      {"C:\\DIR\\", "C:\\DIR", "", nullptr, ""},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
    char dir[PATH_SIZE];
    // Prefilled because PathExtension must clear the buffer even when it finds no extension.
    char extension[PATH_SIZE] = "garbage";
    char base[PATH_SIZE];
    PathDirPart(dir, cases[i].path);
    EXPECT_STREQ(dir, cases[i].dir) << "row " << i;
    EXPECT_STREQ(PathNamePart(cases[i].path), cases[i].name) << "row " << i;
    // The pointer tells two empty results apart: null means no extension, while a name ending in a
    // dot, such as FILE., returns the buffer holding "".
    LPSTR got = PathExtension(extension, cases[i].path);
    if (cases[i].extension == nullptr) {
      EXPECT_EQ(got, nullptr) << "row " << i;
      EXPECT_STREQ(extension, "") << "row " << i;
    } else {
      EXPECT_EQ(got, extension) << "row " << i;
      EXPECT_STREQ(extension, cases[i].extension) << "row " << i;
    }
    EXPECT_EQ(PathBaseName(base, cases[i].path), base) << "row " << i;
    EXPECT_STREQ(base, cases[i].base) << "row " << i;
  }
}

TEST(PathPartsTest, NamePartPointsIntoThePath) {
  const char* path = "C:\\ZUB25\\VORA.EXE";
  // The directory and its backslash, C:\ZUB25\, are 9 characters. The result is a pointer into the
  // caller's string, so it lives only as long as that string does.
  EXPECT_EQ(PathNamePart(path), path + 9);
  char same[PATH_SIZE] = "C:\\ZUB25\\VORA.EXE";
  // Source and destination may be the same buffer, so the function must not clear or overwrite the
  // destination before it has read the path.
  PathDirPart(same, same);  // in place
  EXPECT_STREQ(same, "C:\\ZUB25");
}

// A full path is a letter, a colon, a backslash and at least one more character, so a bare root
// does not count. '@' and '[' are the neighbours of 'A' and 'Z' in ASCII and catch a letter range
// that is off by one.
TEST(PathPartsTest, IsFullPath) {
  struct Case {
    const char* path;
    BOOL expected;
  } cases[] = {
      {"C:\\", 0},    {"C:\\A", 1},   {"c:\\zub25", 1},  {"1:\\ZUB25", 0},
      {"C:ZUB25", 0}, {"C/\\A", 0},   {"\\\\SRV\\X", 0}, {"ZUB25", 0},
      {"", 0},        {"@:\\ZUB", 0}, {"[:\\ZUB", 0},    {"z:\\a", 1},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++)
    EXPECT_EQ(IsFullPath(cases[i].path), cases[i].expected) << "row " << i << " " << cases[i].path;
}

// The result is value / unit * unit + unit, so it lies above the value unless it wraps: 1023 gives
// 512 + 512 = 1024, and 512 gives 512 + 512 = 1024 as well.
TEST(RoundToUnitTest, AddsAWholeUnitOnExactMultiples) {
  struct Case {
    DWORD value, unit, expected;
  } cases[] = {
      {0, 512, 512},     {512, 512, 1024},      {513, 512, 1024},       {1023, 512, 1024},
      {1, 32768, 32768}, {32768, 32768, 65536}, {0xFFFFFE00UL, 512, 0},  // 32-bit arithmetic wraps,
                                                                         // as the platform's did
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++)
    EXPECT_EQ(RoundToUnit(cases[i].value, cases[i].unit), cases[i].expected) << "row " << i;
}

// ---- Files on a machine ----

struct Box {
  std::string text;
  UINT style;
};

// Gives each test a temporary machine, a fresh memory module and a message box hook that records
// every box instead of showing it.
class FileUtilTest : public ::testing::Test {
 protected:
  explicit FileUtilTest(const std::string& extraIni = "")
      : machine_(zubtest::MachineOptions{extraIni}) {}
  void SetUp() override {
    MemReset();
    w16::SetMessageBoxHook([this](HWND, const char* text, const char*, UINT style) {
      boxes_.push_back({text, style});
      // Without an answer from the test a box is cancelled, which ends a retry loop; a default of
      // Retry would ask forever on a full drive.
      return onBox_ ? onBox_() : IDCANCEL;
    });
  }
  void TearDown() override {
    // The hook holds a pointer to this fixture, so it must go before the fixture does.
    w16::SetMessageBoxHook({});
    // Some tests return with their fault plan still set; clearing it here keeps the fault out of
    // the next test.
    w16::SetFaultPlan("", nullptr);
    MemReleaseAll();
  }
  std::string C(const std::string& dos) const { return machine_.hostC(dos); }
  std::string Write(const std::string& dos, const std::string& content) {
    return machine_.writeFile(C(dos), content);
  }
  std::string Read(const std::string& dos) const { return machine_.readFile(C(dos)); }

  zubtest::TempMachine machine_;
  std::vector<Box> boxes_;
  std::function<int()> onBox_;
};

// Compares file contents without printing kilobytes of binary on failure.
::testing::AssertionResult SameBytes(const std::string& got, const std::string& want) {
  if (got == want) return ::testing::AssertionSuccess();
  size_t at = 0;
  while (at < got.size() && at < want.size() && got[at] == want[at]) at++;
  // When one string is the beginning of the other, the reported position is the length of the
  // shorter one.
  return ::testing::AssertionFailure() << got.size() << " bytes where " << want.size()
                                       << " were expected, first difference at " << at;
}

static std::string Pattern(size_t size) {
  std::string bytes(size, 0);
  // i * 7 alone repeats every 256 bytes; the i / 251 term shifts the pattern so that copy blocks
  // differ. Byte 0 is 0 and byte 16000 is (112000 + 63) & 0xFF = 191, so a block repeated or out
  // of place shows up in the comparison.
  for (size_t i = 0; i < size; i++) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return bytes;
}

// The result says whether a directory was made: a path that is already there and the bare root
// both give 0, so 0 alone does not mean failure.
TEST_F(FileUtilTest, CreateDirPathMakesEachLevel) {
  fs::create_directories(C("APP"));
  EXPECT_EQ(CreateDirPath("C:\\APP"), 0);  // exists already
  EXPECT_EQ(CreateDirPath("C:\\APP\\TOOL\\DATA"), 1);
  EXPECT_TRUE(fs::is_directory(C("APP\\TOOL")));
  EXPECT_TRUE(fs::is_directory(C("APP\\TOOL\\DATA")));
  EXPECT_EQ(CreateDirPath("C:\\APP\\TOOL\\DATA"), 0);
  EXPECT_EQ(CreateDirPath("C:\\NEW\\"), 1);  // a final backslash ends the path
  EXPECT_TRUE(fs::is_directory(C("NEW")));
  EXPECT_EQ(CreateDirPath("C:\\"), 0);
}

// FileSize gives 0 for an empty file, a directory and a missing file alike; only FileCanOpen
// separates the first from the other two.
TEST_F(FileUtilTest, TestsAndMeasuresFiles) {
  Write("ZUB25\\VORA.EXE", Pattern(1234));
  Write("ZUB25\\EMPTY.DAT", "");
  struct Case {
    const char* path;
    BOOL exists, canOpen;
    DWORD size;
  } cases[] = {
      {"C:\\ZUB25\\VORA.EXE", 1, 1, 1234},
      {"c:\\zub25\\vora.exe", 1, 1, 1234},  // names without regard to case
      {"C:\\ZUB25\\EMPTY.DAT", 1, 1, 0},
      {"C:\\ZUB25", 1, 0, 0},  // a directory exists but does not open
      {"C:\\ZUB25\\MISSING.DAT", 0, 0, 0},
      {"C:\\NODIR\\VORA.EXE", 0, 0, 0},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
    EXPECT_EQ(PathExists(cases[i].path), cases[i].exists) << "row " << i;
    EXPECT_EQ(FileCanOpen(cases[i].path), cases[i].canOpen) << "row " << i;
    EXPECT_EQ(FileSize(cases[i].path), cases[i].size) << "row " << i;
  }
}

TEST_F(FileUtilTest, DeletesAndRenames) {
  Write("A.DAT", "a");
  Write("B.DAT", "b");
  EXPECT_EQ(FileRename("C:\\A.DAT", "C:\\B.DAT"), 0);  // existing target
  EXPECT_EQ(FileRename("C:\\A.DAT", "A:\\A.DAT"), 0);  // another drive
  EXPECT_EQ(FileRename("C:\\A.DAT", "C:\\C.DAT"), 1);
  EXPECT_FALSE(fs::exists(C("A.DAT")));
  EXPECT_EQ(Read("C.DAT"), "a");
  EXPECT_EQ(FileDelete("C:\\C.DAT"), 1);
  EXPECT_FALSE(fs::exists(C("C.DAT")));
  EXPECT_EQ(FileDelete("C:\\C.DAT"), 0);
  EXPECT_EQ(FileRename("C:\\C.DAT", "C:\\D.DAT"), 0);
}

// 1994-06-15 13:45:30 in the DOS packed form.
const FileStamp kStamp = ((DWORD)((14 << 9) | (6 << 5) | 15) << 16) | ((13 << 11) | (45 << 5) | 15);

// Seconds are packed in units of two, so 30 is stored as 15 and an even second survives the round
// trip exactly. A stamp of 0 stands for failure.
TEST_F(FileUtilTest, StampsRoundTripAndFailAsZero) {
  Write("S.DAT", "x");
  EXPECT_EQ(FileSetStamp("C:\\S.DAT", kStamp), 1);
  EXPECT_EQ(FileGetStamp("C:\\S.DAT"), kStamp);
  EXPECT_EQ(FileGetStamp("C:\\MISSING.DAT"), 0u);
  EXPECT_EQ(FileSetStamp("C:\\MISSING.DAT", kStamp), 0);
}

TEST_F(FileUtilTest, CopyKeepsContentAndStampAcrossBlocks) {
  // 16000-byte blocks: below one, exactly two (a last read of 0), and three partial.
  const size_t sizes[] = {0, 1, 16000, 32000, 40001};
  for (size_t i = 0; i < sizeof sizes / sizeof sizes[0]; i++) {
    std::string content = Pattern(sizes[i]);
    Write("SRC.DAT", content);
    // Set after the content is written, since writing the file would give it a new date and time.
    ASSERT_EQ(FileSetStamp("C:\\SRC.DAT", kStamp), 1) << "row " << i;
    Write("WINDOWS\\SYSTEM\\DST.DAT", std::string(50000, 'z'));  // longer: truncated
    EXPECT_EQ(FileCopy("C:\\WINDOWS\\SYSTEM\\DST.DAT", "C:\\SRC.DAT"), 1) << "row " << i;
    EXPECT_TRUE(SameBytes(Read("WINDOWS\\SYSTEM\\DST.DAT"), content)) << "row " << i;
    EXPECT_EQ(FileGetStamp("C:\\WINDOWS\\SYSTEM\\DST.DAT"), kStamp) << "row " << i;
  }
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(FileUtilTest, CopyFailsWithoutSourceOrTarget) {
  EXPECT_EQ(FileCopy("C:\\DST.DAT", "C:\\MISSING.DAT"), 0);
  // A missing source must be noticed before the target is created, or a failed copy would leave an
  // empty file behind.
  EXPECT_FALSE(fs::exists(C("DST.DAT")));
  Write("SRC.DAT", "abc");
  EXPECT_EQ(FileCopy("C:\\NODIR\\DST.DAT", "C:\\SRC.DAT"), 0);
  EXPECT_EQ(MemLiveHandles(), 0u);  // the buffer went back in both cases
}

TEST_F(FileUtilTest, CopyNeverWritesDataItDidNotRead) {
  std::string content = Pattern(40000);
  Write("SRC.DAT", content);
  // The layer reads ahead, so the second host read falls in some later block;
  // whichever it is, the copy stops with the whole blocks read before it.
  ASSERT_TRUE(w16::SetFaultPlan("read:2", nullptr));
  EXPECT_EQ(FileCopy("C:\\DST.DAT", "C:\\SRC.DAT"), 0);
  std::string copied = Read("DST.DAT");
  // Blocks are written whole or not at all here: of the 40000 bytes, split 16000 + 16000 + 8000,
  // the target can hold 0, 16000 or 32000.
  EXPECT_EQ(copied.size() % 16000, 0u);
  EXPECT_LT(copied.size(), content.size());
  EXPECT_TRUE(SameBytes(copied, content.substr(0, copied.size())));
}

TEST_F(FileUtilTest, CopyWhoseSourceStampCannotBeReadIsKept) {
  std::string content = Pattern(20000);
  Write("SRC.DAT", content);
  ASSERT_TRUE(w16::SetFaultPlan("meta:1+", nullptr));  // every date and time query fails
  // Losing the date and time does not fail the copy, because the content is complete.
  EXPECT_EQ(FileCopy("C:\\DST.DAT", "C:\\SRC.DAT"), 1);
  w16::SetFaultPlan("", nullptr);
  EXPECT_TRUE(SameBytes(Read("DST.DAT"), content));
}

// No read or write fails here; a failed close by itself turns the result into 0.
TEST_F(FileUtilTest, CopyReportsAFailedClose) {
  Write("SRC.DAT", "abc");
  ASSERT_TRUE(w16::SetFaultPlan("close:1", nullptr));
  EXPECT_EQ(FileCopy("C:\\DST.DAT", "C:\\SRC.DAT"), 0);
}

// ---- A drive with free= and cluster=: the disk-full paths for real ----

class SmallDriveTest : public FileUtilTest {
 protected:
  // D: offers 8 KiB in 512-byte clusters.
  SmallDriveTest() : FileUtilTest("[drives]\nD=fixed\n[drive D]\nfree=8192\ncluster=512\n") {
    // The base class has already built the machine, but the folder behind D: is made only now, so
    // the machine is opened again and the layer reset afterwards.
    fs::create_directories(machine_.folder() + "/drive_d");
    std::string error;
    // ADD_FAILURE is used because the ASSERT macros return from the function, which a constructor
    // does not allow.
    if (!w16::OpenMachine(machine_.folder(), &error)) ADD_FAILURE() << error;
    w16::ResetLayer();
  }
  std::string D(const std::string& name) const { return machine_.folder() + "/drive_d/" + name; }
};

const char kDiskText[] =
    "Setup needs more disk space.\n\nPlease make more space available and select 'Retry' below.";

TEST_F(SmallDriveTest, RetryAfterSpaceWasFreedRewritesTheWholeBlock) {
  // 4 clusters stay free, 2048 bytes, while HEAD and the block need 4004 bytes, or 8 clusters. The
  // write must therefore stop until the filler is removed.
  machine_.writeFile(D("FILLER.DAT"), std::string(6144, 'f'));  // 12 of 16 clusters
  std::string block = Pattern(4000);
  onBox_ = [this] {
    fs::remove(D("FILLER.DAT"));
    return IDRETRY;
  };
  HFILE file = _lcreat("D:\\OUT.DAT", 0);
  ASSERT_NE(file, HFILE_ERROR);
  ASSERT_EQ(_lwrite(file, "HEAD", 4), 4u);
  EXPECT_EQ(WriteWithRetry(file, block.data(), (WORD)block.size()), 1);
  // A seek of 0 from the current position only reports it. 4 + 4000 shows that the retry went back
  // to the start of the block and neither skipped nor repeated a part.
  EXPECT_EQ(_llseek(file, 0, 1), (LONG)(4 + block.size()));
  _lclose(file);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, kDiskText);
  EXPECT_EQ(boxes_[0].style, 0x2015);
  EXPECT_TRUE(SameBytes(machine_.readFile(D("OUT.DAT")), "HEAD" + block));
}

TEST_F(SmallDriveTest, CancelLeavesThePositionAtTheStart) {
  machine_.writeFile(D("FILLER.DAT"), std::string(6144, 'f'));
  std::string block = Pattern(4000);
  int asked = 0;
  onBox_ = [&asked] { return ++asked < 3 ? IDRETRY : IDCANCEL; };  // Retry twice, no space freed
  HFILE file = _lcreat("D:\\OUT.DAT", 0);
  ASSERT_NE(file, HFILE_ERROR);
  ASSERT_EQ(_lwrite(file, "HEAD", 4), 4u);
  EXPECT_EQ(WriteWithRetry(file, block.data(), (WORD)block.size()), 0);
  EXPECT_EQ(asked, 3);
  // After Cancel the position is back where the block began, just behind HEAD, so the caller knows
  // where its last complete data ends.
  EXPECT_EQ(_llseek(file, 0, 1), 4);
  _lclose(file);
}

// The target could never fit, as 40000 bytes exceed the drive's 8192. FileCopy does not delete
// what it has written, so removing the partial file is up to the caller.
TEST_F(SmallDriveTest, CopyCancelledAtTheDiskQuestionKeepsThePartialTarget) {
  Write("SRC.DAT", Pattern(40000));
  EXPECT_EQ(FileCopy("D:\\DST.DAT", "C:\\SRC.DAT"), 0);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, kDiskText);
  EXPECT_TRUE(fs::exists(D("DST.DAT")));
  EXPECT_LT(fs::file_size(D("DST.DAT")), 40000u);
}

TEST_F(SmallDriveTest, ZeroByteWriteLeavesTheFileAlone) {
  HFILE file = _lcreat("D:\\OUT.DAT", 0);
  ASSERT_NE(file, HFILE_ERROR);
  ASSERT_EQ(_lwrite(file, "ABCDEF", 6), 6u);
  // On this platform _lwrite with a count of 0 cuts the file at the current position, which would
  // leave "AB" here. WriteWithRetry must not pass such a write on.
  ASSERT_EQ(_llseek(file, 2, 0), 2);
  EXPECT_EQ(WriteWithRetry(file, "", 0), 1);
  _lclose(file);
  EXPECT_EQ(machine_.readFile(D("OUT.DAT")), "ABCDEF");
}

// ---- DriveHasRoom: whole sectors, then whole clusters, strictly fewer ----

TEST(DriveHasRoomTest, CountsSectorsThenClusters) {
  // Both steps add one after dividing: sectors = bytes / 512 + 1, then clusters = sectors /
  // sectors per cluster + 1, and the result must be below the free clusters. For 3584 bytes that
  // is 8 sectors and 8 / 4 + 1 = 3 clusters, which 3 free ones do not satisfy.
  struct Case {
    DWORD free, cluster, bytes;
    BOOL expected;
  } cases[] = {
      {2048, 2048, 0, 0},                            // one available cluster: even 0 bytes need two
      {4096, 2048, 0, 1},                            // 0 bytes: 1 sector, 1 cluster < 2
      {4096, 2048, 2047, 0},                         // 4 sectors -> 2 clusters, not < 2
      {6144, 2048, 2047, 1}, {6144, 2048, 3583, 1},  // 7 sectors -> 2 clusters
      {6144, 2048, 3584, 0},                         // 8 sectors -> 3 clusters
      {1024, 512, 0, 0},                             // 1 sector per cluster: 1 sector -> 2 clusters
      {1536, 512, 0, 1},     {1536, 512, 511, 1},   {1536, 512, 512, 0},
  };
  const size_t rows = sizeof cases / sizeof cases[0];
  std::string ini = "[drives]\n";
  // Each row gets a drive of its own, from D: on. With 14 rows the letters would reach Q: and
  // break the absent-drive check at the end.
  for (size_t i = 0; i < rows; i++) ini += std::string(1, (char)('D' + i)) + "=fixed\n";
  for (size_t i = 0; i < rows; i++)
    ini += "[drive " + std::string(1, (char)('D' + i)) +
           "]\nfree=" + std::to_string(cases[i].free) +
           "\ncluster=" + std::to_string(cases[i].cluster) + "\n";
  zubtest::TempMachine machine(zubtest::MachineOptions{ini});
  for (size_t i = 0; i < rows; i++)
    fs::create_directories(machine.folder() + "/drive_" + std::string(1, (char)('d' + i)));
  std::string error;
  ASSERT_TRUE(w16::OpenMachine(machine.folder(), &error)) << error;
  // Drives are numbered from 0 for A:, so row 0 on D: is drive 3.
  for (size_t i = 0; i < rows; i++)
    EXPECT_EQ(DriveHasRoom((int)(3 + i), cases[i].bytes), cases[i].expected)
        << "row " << i << " drive " << (char)('D' + i);
  // Drive 16 is Q:, which the ini text does not define; a drive that cannot be queried counts as
  // having no room.
  EXPECT_EQ(DriveHasRoom(16, 0), 0) << "a drive that is not there";
}

}  // namespace
