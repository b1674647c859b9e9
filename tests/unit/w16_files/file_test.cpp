// file_test.cpp - _lopen, _lcreat, _lread, _lwrite, _llseek, _lclose and the
// DOS handle calls over the same table: access rules, sizes, positions, the
// read buffer kept coherent with writes, the bound on handles, faults.
#include <signal.h>
#include <sys/wait.h>

#include <functional>
#include <random>
#include <vector>

#include "dos/handles.h"
#include "files_fixture.h"

namespace filetest {
namespace {

// Runs the file-handle calls on host files of a temporary machine: a test opens a file by its DOS
// path, reads, writes and seeks through the handle, and compares the return values and the bytes
// left on the host. The _l calls and the DOS calls share one bounded handle table, so a handle
// from one family works in the other. Further tests hold a file open in a second process and plant
// faults in chosen calls. The constant is HFILE_ERROR in the unsigned type that _lread and _lwrite
// return.
const UINT kError = static_cast<UINT>(HFILE_ERROR);

// Only the write bits are removed and the others stay, so the file can still be read.
void MakeReadOnly(const std::string& host) {
  fs::permissions(host, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
}

// The low bits of the mode choose the access: 0 reads, 1 writes, 2 does both, and 3 is no valid
// choice. Sharing bits may be added without changing the access.
TEST_F(FilesTest, OpenAccessRules) {
  Put("drive_c/DATA.TXT", "data");
  MakeReadOnly(Put("drive_c/RO.TXT", "ro"));
  MakeDir("drive_c/DIR");
  struct Case {
    const char* path;
    int mode;
    bool opens;
  } cases[] = {
      {"C:\\DATA.TXT", READ, true},
      {"C:\\DATA.TXT", WRITE, true},
      {"C:\\DATA.TXT", READ_WRITE, true},
      {"C:\\DATA.TXT", READ | OF_SHARE_DENY_WRITE, true},
      {"C:\\DATA.TXT", 3, false},
      {"C:\\RO.TXT", READ, true},
      {"C:\\RO.TXT", WRITE, false},  // DOS refuses, even where the host would let root write
      {"C:\\RO.TXT", READ_WRITE, false},
      {"C:\\MISSING.TXT", READ, false},
      {"C:\\DIR", READ, false},
      {"C:\\NODIR\\DATA.TXT", READ, false},
      {"", READ, false},
      {nullptr, READ, false},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    HFILE file = _lopen(cases[i].path, cases[i].mode);
    EXPECT_EQ(file != HFILE_ERROR, cases[i].opens) << "row " << i;
    if (file != HFILE_ERROR) {
      EXPECT_EQ(_lclose(file), 0) << "row " << i;
    }
  }
}

// The old text is longer than the new one on purpose: without truncation, writing "new" over "old
// contents" would leave "new contents".
TEST_F(FilesTest, CreateTruncatesAndSetsTheAttribute) {
  Put("drive_c/OLD.TXT", "old contents");
  HFILE file = _lcreat("C:\\OLD.TXT", 0);
  ASSERT_NE(file, HFILE_ERROR);
  EXPECT_EQ(_lwrite(file, "new", 3), 3u);
  _lclose(file);
  EXPECT_EQ(Read("drive_c/OLD.TXT"), "new");

  // The attribute argument is a small code and not a mask of _A_ bits: 1 is read-only, 2 hidden
  // and 3 system. Each new file also gets the archive bit.
  struct Case {
    int attribute;
    unsigned expected;
  } cases[] = {{0, _A_ARCH}, {1, _A_ARCH | _A_RDONLY}, {2, _A_ARCH | _A_HIDDEN}, {3, _A_ARCH | _A_SYSTEM}};
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    std::string name = "C:\\ATTR" + std::to_string(i) + ".TXT";
    HFILE created = _lcreat(name.c_str(), cases[i].attribute);
    ASSERT_NE(created, HFILE_ERROR) << "row " << i;
    EXPECT_EQ(_lwrite(created, "abc", 3), 3u) << "row " << i;  // the handle writes, whatever the attribute
    _lclose(created);
    unsigned attrib = 0;
    EXPECT_EQ(_dos_getfileattr(name.c_str(), &attrib), 0u) << "row " << i;
    EXPECT_EQ(attrib, cases[i].expected) << "row " << i;
  }
  // An existing read-only file is neither truncated nor opened.
  EXPECT_EQ(_lcreat("C:\\ATTR1.TXT", 0), HFILE_ERROR);
  // ATTR1.TXT is the file that row 1 created read-only; its three bytes must survive the refused
  // create.
  EXPECT_EQ(Read("drive_c/ATTR1.TXT"), "abc");
  EXPECT_EQ(_lcreat("C:\\NODIR\\X.TXT", 0), HFILE_ERROR);
  MakeDir("drive_c/ADIR");
  EXPECT_EQ(_lcreat("C:\\ADIR", 0), HFILE_ERROR);
}

// Another process of the machine that has C:\\DB.IDX open for writing: a
// child of this one that opens the file through the layer, says so on a
// pipe, and holds it until the pipe from this side closes or it is killed.
struct OtherWriter {
  pid_t pid = -1;
  int hold = -1;  // closing it lets the child end

  // Two pipes join the processes: one carries the child's single answer byte, the other carries no
  // data and only its closing matters. Start returns after the answer has arrived, so on success
  // the child already holds the file and the caller needs no delay.
  bool Start(const char* dosPath) {
    int ready[2], wait[2];
    if (pipe(ready) != 0 || pipe(wait) != 0) return false;
    pid = fork();
    if (pid == 0) {
      close(ready[0]);
      // The child must drop its own copy of this write end, or its read below would never see the
      // end of the pipe after the parent closes it.
      close(wait[1]);
      w16::ResetLayer();  // the child's own table; the parent held nothing open
      char ok = _lopen(dosPath, WRITE) != HFILE_ERROR ? 'y' : 'n';
      // The child leaves by _exit so that it does not run the exit handlers or flush the output
      // buffers it inherited from the test program.
      if (write(ready[1], &ok, 1) != 1) _exit(1);
      char byte;
      while (read(wait[0], &byte, 1) > 0) {
      }
      _exit(0);
    }
    // With the parent's copy closed, a child that dies before answering ends the read below with 0
    // bytes, and Start returns false instead of hanging.
    close(ready[1]);
    close(wait[0]);
    hold = wait[1];
    char ok = 0;
    bool started = read(ready[0], &ok, 1) == 1 && ok == 'y';
    close(ready[0]);
    return started;
  }
  // Waiting for the child ensures it has ended, and its descriptors are closed, before the caller
  // tries the file again. The tests on pid matter, since kill with -1 would signal every process
  // it may reach. Resetting both fields makes a second call, such as the destructor's, do nothing.
  void Kill() {
    if (pid > 0) kill(pid, SIGKILL);
    if (hold >= 0) close(hold);
    if (pid > 0) waitpid(pid, nullptr, 0);
    pid = -1;
    hold = -1;
  }
  // This also ends the child when a failed ASSERT leaves the test early.
  ~OtherWriter() { Kill(); }
};

TEST_F(FilesTest, AFileOpenForWritingElsewhereIsNotOpenedForWriting) {
  Put("drive_c/DB.IDX", "records");
  // In one process, writers share the file.
  HFILE first = _lopen("C:\\DB.IDX", WRITE), second = _lopen("C:\\DB.IDX", READ_WRITE);
  EXPECT_NE(first, HFILE_ERROR);
  EXPECT_NE(second, HFILE_ERROR);
  // Both handles are closed before the fork, because the child counts on its parent holding
  // nothing open.
  _lclose(first);
  _lclose(second);

  OtherWriter other;
  ASSERT_TRUE(other.Start("C:\\DB.IDX")) << "the other process could not open the file for writing";
  // Each open is wrapped in a function so that it runs inside the loop, with the host file checked
  // straight after it.
  struct Case {
    const char* what;
    std::function<HFILE()> open;
  } refused[] = {
      {"_lopen WRITE", [] { return _lopen("C:\\DB.IDX", WRITE); }},
      {"_lopen READ_WRITE", [] { return _lopen("c:\\db.idx", READ_WRITE); }},
      {"_lcreat", [] { return _lcreat("C:\\DB.IDX", 0); }},
      {"OpenFile OF_CREATE",
       [] {
         OFSTRUCT of;
         HFILE handle = OpenFile("C:\\DB.IDX", &of, OF_CREATE);
         EXPECT_EQ(of.nErrCode, static_cast<UINT>(ERROR_SHARING_VIOLATION));
         return handle;
       }},
      {"OpenFile OF_WRITE",
       [] {
         OFSTRUCT of;
         HFILE handle = OpenFile("C:\\DB.IDX", &of, OF_WRITE);
         EXPECT_EQ(of.nErrCode, static_cast<UINT>(ERROR_SHARING_VIOLATION));
         return handle;
       }},
  };
  for (const Case& row : refused) {
    EXPECT_EQ(row.open(), HFILE_ERROR) << row.what;
    // Two of the calls would empty the file if they succeeded, so the refusal has to come before
    // any truncation.
    EXPECT_EQ(Read("drive_c/DB.IDX"), "records") << row.what;  // nothing cut
  }
  // Reading is not writing.
  HFILE reader = _lopen("C:\\DB.IDX", READ);
  EXPECT_NE(reader, HFILE_ERROR);
  _lclose(reader);
  // A killed writer lets go.
  other.Kill();
  HFILE after = _lopen("C:\\DB.IDX", WRITE);
  EXPECT_NE(after, HFILE_ERROR);
  _lclose(after);
}

// Seek origins are 0 for the start, 1 for the current position and 2 for the end. With 10 bytes
// written, -4 from the end is position 6, so a read of 32 returns the 4 bytes "6789".
TEST_F(FilesTest, ReadsWritesAndPositions) {
  HFILE file = _lcreat("C:\\POS.BIN", 0);
  ASSERT_NE(file, HFILE_ERROR);
  EXPECT_EQ(_lwrite(file, "0123456789", 10), 10u);
  EXPECT_EQ(_llseek(file, 0, 1), 10);
  EXPECT_EQ(_llseek(file, -4, 2), 6);
  char buffer[32] = {};
  EXPECT_EQ(_lread(file, buffer, 32), 4u);
  EXPECT_STREQ(buffer, "6789");
  EXPECT_EQ(_lread(file, buffer, 32), 0u);  // at the end
  // A position before the start and an unknown origin are both refused.
  EXPECT_EQ(_llseek(file, -1, 0), -1);
  EXPECT_EQ(_llseek(file, 0, 3), -1);
  EXPECT_EQ(_llseek(file, 0, 1), 10);  // a failed seek leaves the position
  // Past the end: allowed, and a write there fills the gap with zeros.
  EXPECT_EQ(_llseek(file, 14, 0), 14);
  EXPECT_EQ(_lwrite(file, "E", 1), 1u);
  // Bytes 10 to 13 are the filled gap and E is byte 14, 15 in all. The length is given because the
  // text contains zeros, which would otherwise end it early.
  EXPECT_EQ(Read("drive_c/POS.BIN"), std::string("0123456789\0\0\0\0E", 15));
  // A write of nothing sets the end of the file at the position.
  EXPECT_EQ(_llseek(file, 4, 0), 4);
  EXPECT_EQ(_lwrite(file, "", 0), 0u);
  EXPECT_EQ(Read("drive_c/POS.BIN"), "0123");
  // The same empty write also lengthens a file: from 4 bytes to 8, with zeros added.
  EXPECT_EQ(_llseek(file, 8, 0), 8);
  EXPECT_EQ(_lwrite(file, "", 0), 0u);
  EXPECT_EQ(Read("drive_c/POS.BIN"), std::string("0123\0\0\0\0", 8));
  EXPECT_EQ(_lclose(file), 0);
  EXPECT_EQ(_lclose(file), HFILE_ERROR);
  EXPECT_EQ(_lread(file, buffer, 1), kError);
  EXPECT_EQ(_lwrite(file, buffer, 1), kError);
  EXPECT_EQ(_llseek(file, 0, 0), -1);
}

TEST_F(FilesTest, HandlesOpenForOneDirectionRefuseTheOther) {
  Put("drive_c/DATA.TXT", "data");
  char buffer[8];
  HFILE reader = _lopen("C:\\DATA.TXT", READ);
  EXPECT_EQ(_lwrite(reader, "x", 1), kError);
  HFILE writer = _lopen("C:\\DATA.TXT", WRITE);
  EXPECT_EQ(_lread(writer, buffer, 1), kError);
  // Opening for writing does not truncate, so one byte replaces the first letter and the rest
  // stays.
  EXPECT_EQ(_lwrite(writer, "D", 1), 1u);
  _lclose(reader);
  _lclose(writer);
  EXPECT_EQ(Read("drive_c/DATA.TXT"), "Data");
}

// The string content is a model of the file: every write is applied to both, and every read is
// compared with the model. The second handle only reads, so it must see what the first one wrote,
// whatever was buffered for it. The fixed seed makes a failing step come up again.
TEST_F(FilesTest, BufferedReadsMatchTheFileUnderRandomSeeksAndWrites) {
  std::mt19937 random(1234);
  std::string content(300000, '\0');
  for (char& c : content) c = static_cast<char>(random());
  Put("drive_c/RANDOM.BIN", content);
  HFILE file = _lopen("C:\\RANDOM.BIN", READ_WRITE);
  HFILE other = _lopen("C:\\RANDOM.BIN", READ);
  ASSERT_NE(file, HFILE_ERROR);
  ASSERT_NE(other, HFILE_ERROR);
  std::vector<char> buffer(70000);
  for (int step = 0; step < 3000; ++step) {
    // Positions reach up to 99 bytes past the end, which covers empty reads and writes that leave
    // a gap.
    LONG at = static_cast<LONG>(random() % (content.size() + 100));
    // About three reads in four are shorter than 40 bytes; the rest go up to 64999, which still
    // fits the 70000-byte buffer.
    UINT count = static_cast<UINT>(random() % 4 == 0 ? random() % 65000 : random() % 40);
    HFILE which = random() % 2 ? file : other;
    ASSERT_EQ(_llseek(which, at, 0), at) << "step " << step;
    if (which == file && random() % 5 == 0) {
      std::string piece(1 + count % 50, static_cast<char>('A' + step % 26));
      ASSERT_EQ(_lwrite(file, piece.data(), static_cast<UINT>(piece.size())), piece.size()) << "step " << step;
      // The model needs the gap filled first, as replace throws for a position beyond the string's
      // end. When the piece runs past the end, replace lengthens the string.
      if (static_cast<size_t>(at) > content.size()) content.resize(at, '\0');
      content.replace(at, piece.size(), piece);
      continue;
    }
    // A read stops at the end of the file: 40 bytes asked for 10 bytes before the end give 10, and
    // a start at or past the end gives 0.
    size_t expected = static_cast<size_t>(at) >= content.size() ? 0 : std::min<size_t>(count, content.size() - at);
    ASSERT_EQ(_lread(which, buffer.data(), count), expected) << "step " << step;
    ASSERT_EQ(std::string(buffer.data(), expected), content.substr(std::min<size_t>(at, content.size()), expected))
        << "step " << step;
    ASSERT_EQ(_llseek(which, 0, 1), at + static_cast<LONG>(expected)) << "step " << step;
  }
  _lclose(file);
  _lclose(other);
  EXPECT_EQ(Read("drive_c/RANDOM.BIN"), content);
}

TEST_F(FilesTest, TheHandleTableIsBoundedAndSharedWithDos) {
  Put("drive_c/DATA.TXT", "data");
  std::vector<HFILE> open;
  // The loop tries three more opens than the table allows, so a missing bound fails the size check
  // below instead of looping forever.
  for (int i = 0; i < w16::kMaxHandles + 3; ++i) {
    HFILE file = _lopen("C:\\DATA.TXT", READ);
    if (file == HFILE_ERROR) break;
    open.push_back(file);
  }
  ASSERT_EQ(open.size(), static_cast<size_t>(w16::kMaxHandles));
  EXPECT_EQ(open.front(), 5);  // 0 to 4 are the DOS standard handles
  HFILE dos = HFILE_ERROR;
  EXPECT_EQ(_dos_open("C:\\DATA.TXT", DOS_O_RDONLY, &dos), static_cast<unsigned>(ERROR_TOO_MANY_OPEN_FILES));
  EXPECT_EQ(_dos_close(open[3]), 0u);  // a DOS close of an _lopen handle
  ASSERT_EQ(_dos_open("C:\\DATA.TXT", DOS_O_RDONLY, &dos), 0u);
  // The table was full but for the slot just freed, so the new handle must have the same number.
  EXPECT_EQ(dos, open[3]);
  char text[5] = {};
  EXPECT_EQ(_lread(dos, text, 4), 4u);
  EXPECT_STREQ(text, "data");
  w16::ResetLayer();  // closes everything
  EXPECT_EQ(_lclose(open[0]), HFILE_ERROR);
  EXPECT_EQ(_dos_close(dos), static_cast<unsigned>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(_lopen("C:\\DATA.TXT", READ), 5);
}

// A plan names a call and which use of it fails, counted from when the plan is set. The failed
// third write leaves the position alone, so "gh" follows "cd" directly.
TEST_F(FilesTest, FaultPlanFailsTheChosenCallTheWayThePlatformDoes) {
  Put("drive_c/DATA.TXT", "data");
  std::string error;
  ASSERT_TRUE(w16::SetFaultPlan("write:3", &error)) << error;
  HFILE file = _lcreat("C:\\OUT.TXT", 0);
  ASSERT_NE(file, HFILE_ERROR);
  EXPECT_EQ(_lwrite(file, "ab", 2), 2u);
  EXPECT_EQ(_lwrite(file, "cd", 2), 2u);
  EXPECT_EQ(_lwrite(file, "ef", 2), 0u);  // the third write is short: nothing written
  EXPECT_EQ(_lwrite(file, "gh", 2), 2u);
  _lclose(file);
  EXPECT_EQ(Read("drive_c/OUT.TXT"), "abcdgh");

  ASSERT_TRUE(w16::SetFaultPlan("open:1,read:1,seek:1,close:1", &error)) << error;
  EXPECT_EQ(_lopen("C:\\DATA.TXT", READ), HFILE_ERROR);
  file = _lopen("C:\\DATA.TXT", READ);
  ASSERT_NE(file, HFILE_ERROR);
  char text[4];
  EXPECT_EQ(_lread(file, text, 4), kError);
  EXPECT_EQ(_llseek(file, 0, 0), -1);
  // Neither the failed read nor the failed seek moved the position, so all 4 bytes are still there
  // to read.
  EXPECT_EQ(_lread(file, text, 4), 4u);
  EXPECT_EQ(_lclose(file), HFILE_ERROR);  // reported, but closed all the same
  EXPECT_EQ(_lclose(file), HFILE_ERROR);
  // Getting the same number back shows that the failed close did free the slot.
  EXPECT_EQ(_lopen("C:\\DATA.TXT", READ), file);

  // The plus sign makes the fault last from the first call on, so all three calls below fail, not
  // just one.
  ASSERT_TRUE(w16::SetFaultPlan("meta:1+", &error)) << error;
  unsigned attrib;
  EXPECT_NE(_dos_getfileattr("C:\\DATA.TXT", &attrib), 0u);
  EXPECT_NE(_dos_mkdir("C:\\NEWDIR"), 0u);
  struct find_t info;
  EXPECT_NE(_dos_findfirst("C:\\*.*", 0, &info), 0u);
  EXPECT_FALSE(Exists("drive_c/NEWDIR"));
}

}  // namespace
}  // namespace filetest
