// idbtool_test.cpp - the idbtool binary end to end: make, check, dump, get
// and put on host paths and on a machine's DOS paths, exit statuses, and one
// clear line for every kind of bad input.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "child.h"
#include "temp_machine.h"
#include "w16/windows.h"

namespace fs = std::filesystem;

namespace {

// Runs the idbtool binary as a child process through the shell and judges it by its exit status,
// its two output streams and the bytes it leaves on disk. Each test gets an empty folder of its
// own, writes description and data files there with Spit, usually makes a database from them, and
// then runs further commands on it. Run gathers one command's outcome in a Result, and Slurp reads
// back the files that a test compares. The folder is all that the steps of a test share, so their
// order matters: a later command sees what the earlier ones wrote.
struct Result {
  int status;
  std::string out;
  std::string err;
};

// Wraps a word in single quotes so that the shell passes it on unchanged, including spaces,
// backslashes and line breaks. A quote inside the word closes the quoting, adds an escaped quote
// and opens it again: it's becomes 'it'\''s'.
std::string Quote(const std::string& word) {
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Reads in binary, so NUL bytes and line ends arrive as stored. A file that cannot be opened gives
// an empty string, the same as an empty file.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Replaces the whole file. The stream closes on return, so the bytes are in place before the next
// command is started.
void Spit(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// The names stdin, stdout and stderr in the folder belong to Run, which overwrites them on each
// call; a test must not keep its own files under them.
class IdbtoolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "idbtooltest-XXXXXX").string();
    // mkdtemp replaces the X's in the string it is given, so the folder's real name is known only
    // after the call and dir_ is set from the changed pattern.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  // Runs idbtool with ARGS (and INPUT on standard input), W16_MACHINE unset
  // and ENVIRONMENT ("NAME=VALUE ...") set; a run past its time limit is
  // killed and fails the test, naming the command.
  Result Run(const std::vector<std::string>& args, const std::string& input = "",
             const std::string& environment = "") {
    // ENVIRONMENT goes in unquoted so that the shell splits it into separate NAME=VALUE words for
    // env; a value with a space in it would break apart. The arguments further down are quoted one
    // by one instead.
    std::string command = "env -u W16_MACHINE " + environment + " " +
                          Quote(std::string(ZUB_BIN_DIR) + "/idbtool");
    for (const std::string& arg : args) command += " " + Quote(arg);
    // Written even when INPUT is empty, so the tool then meets end of file at once and cannot wait
    // on a terminal.
    Spit(Path("stdin"), input);
    command +=
        " <" + Quote(Path("stdin")) + " >" + Quote(Path("stdout")) + " 2>" + Quote(Path("stderr"));
    // The members of a braced initializer are evaluated from left to right, so the command has
    // finished before its two output files are read.
    Result result{zubtest::RunShell(command), Slurp(Path("stdout")), Slurp(Path("stderr"))};
    return result;
  }

  std::string dir_;
};

// Mixes the forms a description may take: Gids in hexadecimal and decimal (16777232 is
// 0x01000010), a kind as a letter or a number, hex digits in either case and grouping, tabs
// between words, comments after data, and a CRLF line end. The last record must end up as AB CD
// 0E, because #ff starts a comment.
const char kDescription[] =
    "# a client database\n"
    "version 90.3\n"
    "0x14000044 t text \"ZUB25\"   # the header text\n"
    "16777232 p hex 00 01 02FF\n"
    "0x01000011 b empty\n"
    "0x01000012 b file payload.bin\n"
    "0x01000013 0x41 text \"a\\tb\\n\\\"q\\\"\\x7e\"\n"
    "0x01000014 b hex\tAbcD  0e #ff\r\n";

TEST_F(IdbtoolTest, MakeThenCheckAndGetEveryRecord) {
  // The description names payload.bin without a folder, so the file is put beside desc.txt before
  // make runs. The explicit length keeps the leading NUL byte.
  Spit(Path("payload.bin"), std::string("\x00\x10\x20", 3));
  Spit(Path("desc.txt"), kDescription);
  Result made = Run({"make", Path("MAIN.IDX"), Path("desc.txt")});
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(made.err, "");
  Result checked = Run({"check", Path("MAIN.IDX")});
  EXPECT_EQ(checked.status, 0);
  // Seven, not six: the version line becomes a record too, read back below as Gid 0x14000006 with
  // the bytes 00 5A 03 00, where 5A is 90.
  EXPECT_NE(checked.out.find("opens (IdbOpen 0): 7 live records"), std::string::npos)
      << checked.out;
  EXPECT_NE(checked.out.find("type 0x01000401 (client)"), std::string::npos) << checked.out;
  struct Case {
    const char* gid;
    // A std::string with a length, because several of the expected values contain NUL bytes that
    // would end a C string early.
    std::string data;
  } cases[] = {
      {"0x14000006", std::string("\x00\x5A\x03\x00", 4)}, {"335544388", "ZUB25"},
      {"0x01000010", std::string("\x00\x01\x02\xFF", 4)}, {"0x01000011", ""},
      {"0x01000012", std::string("\x00\x10\x20", 3)},     {"0x01000013", "a\tb\n\"q\"~"},
      {"0x01000014", "\xAB\xCD\x0E"},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
    Result got = Run({"get", Path("MAIN.IDX"), cases[i].gid});
    EXPECT_EQ(got.status, 0) << "row " << i << ": " << got.err;
    EXPECT_EQ(got.out, cases[i].data) << "row " << i;
  }
}

TEST_F(IdbtoolTest, MakeWritesTheDocumentedLayout) {
  Spit(Path("desc.txt"), "0x01020304 t text \"hi\"\n");
  ASSERT_EQ(Run({"make", Path("ONE.DB"), "--type", "0x11223344", Path("desc.txt")}).status, 0);
  // The 10-byte file header: DC, the type with its low byte first, then four zero bytes.
  std::string expected("DC\x44\x33\x22\x11\0\0\0\0", 10);
  // The 22-byte record header: RE, the Gid and a two-byte length with their low bytes first, the
  // kind and a zero byte, eight more zeros, and 0A 00 00 00. The data follows directly, so the
  // whole file has 10 + 22 + 2 = 34 bytes.
  expected += std::string("RE\x04\x03\x02\x01\x02\x00t\x00", 10) + std::string(8, '\0') +
              std::string("\x0A\0\0\0", 4) + "hi";
  EXPECT_EQ(Slurp(Path("ONE.DB")), expected);
}

TEST_F(IdbtoolTest, PutRewritesInPlaceOrSupersedes) {
  Spit(Path("desc.txt"), "7 t text \"abc\"\n8 b hex 01\n");
  ASSERT_EQ(Run({"make", Path("DB"), Path("desc.txt")}).status, 0);
  const uintmax_t size = fs::file_size(Path("DB"));
  EXPECT_EQ(Run({"put", Path("DB"), "7", "--text", "xyz"}).status, 0);
  EXPECT_EQ(fs::file_size(Path("DB")), size);  // same length: in place
  Spit(Path("blob"), "longer data");
  Result put = Run({"put", Path("DB"), "7", "--file", Path("blob"), "--kind", "p"});
  EXPECT_EQ(put.status, 0) << put.err;
  // Data of another length is appended as a new record, a 22-byte header and 11 bytes of data, so
  // the file grows from 58 to 91 bytes. The old record stays where it was, and the dump below
  // shows it flagged as superseded.
  EXPECT_EQ(fs::file_size(Path("DB")), size + 22 + 11);
  EXPECT_EQ(Run({"get", Path("DB"), "7"}).out, "longer data");
  Result dump = Run({"dump", Path("DB")});
  EXPECT_EQ(dump.status, 0);
  EXPECT_NE(dump.out.find("@10  gid 7 (0x00000007)  kind t  flags 0x04  length 3  superseded"),
            std::string::npos)
      << dump.out;
  EXPECT_NE(dump.out.find("gid 7 (0x00000007)  kind p  flags 0x00  length 11  live"),
            std::string::npos)
      << dump.out;
  EXPECT_NE(dump.out.find("text \"longer data\""), std::string::npos) << dump.out;
}

TEST_F(IdbtoolTest, ADatabaseThatAnotherProgramWritesIsNotWritten) {
  Spit(Path("desc.txt"), "7 t text \"abc\"\n");
  ASSERT_EQ(Run({"make", Path("DB"), Path("desc.txt")}).status, 0);
  const std::string before = Slurp(Path("DB"));
  zubtest::TempMachine machine;  // this process writes the database, as a merge would
  // The host path is opened through drive Z:, and the handle must stay open during the whole loop,
  // since it is what makes the database count as in use.
  HFILE writer = _lopen(("Z:" + Path("DB")).c_str(), WRITE);
  ASSERT_NE(writer, HFILE_ERROR);
  // The writers take different routes: a put of equal length would rewrite in place, a put of a
  // new Gid would append, and make would replace the file. check is refused as well, because it
  // opens the database for writing too.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"put", Path("DB"), "7", "--text", "xyz"},
        std::vector<std::string>{"put", Path("DB"), "9", "--text", "new"},
        std::vector<std::string>{"check", Path("DB")},
        std::vector<std::string>{"make", Path("DB"), Path("desc.txt")}}) {
    Result refused = Run(args);
    EXPECT_NE(refused.status, 0) << args[0] << " " << args.back();
    EXPECT_EQ(std::count(refused.err.begin(), refused.err.end(), '\n'), 1) << refused.err;
    EXPECT_NE(refused.err.find("in use"), std::string::npos) << refused.err;
    EXPECT_EQ(Slurp(Path("DB")), before) << args[0] << " " << args.back();
  }
  EXPECT_EQ(Run({"get", Path("DB"), "7"}).out, "abc");  // reading is not writing
  _lclose(writer);
  EXPECT_EQ(Run({"put", Path("DB"), "7", "--text", "xyz"}).status, 0);
}

// put reports what the file holds: a new copy whose old one could not be
// marked, and that could not be taken back either, is the live one.
TEST_F(IdbtoolTest, PutReportsWhatTheFileHolds) {
  Spit(Path("desc.txt"), "7 t text \"abc\"\n");
  ASSERT_EQ(Run({"make", Path("DB"), Path("desc.txt")}).status, 0);
  // The new text has 6 bytes against 3, so put has to append a copy and then mark the old one.
  // With writes failing from the second on, the append succeeds and the marking does not.
  Result put = Run({"put", Path("DB"), "7", "--text", "longer"}, "", "W16_FAULTS=write:2+");
  EXPECT_EQ(put.status, 0) << put.err;
  EXPECT_NE(put.out.find("wrote 7 (0x00000007), 6 bytes"), std::string::npos) << put.out;
  EXPECT_EQ(Run({"get", Path("DB"), "7"}).out, "longer");
  // Here even the first write fails, so nothing of record 8 reaches the file and put must report
  // failure.
  Result refused = Run({"put", Path("DB"), "8", "--text", "new"}, "", "W16_FAULTS=write:1+");
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("was not written; the database holds what it held before"),
            std::string::npos)
      << refused.err;
  EXPECT_EQ(Run({"get", Path("DB"), "8"}).status, 1);
}

TEST_F(IdbtoolTest, DumpAndCheckShowTheResync) {
  Spit(Path("desc.txt"), "1 b text \"one\"\n2 b text \"two\"\n3 b text \"three\"\n4 b empty\n");
  ASSERT_EQ(Run({"make", Path("DB"), Path("desc.txt")}).status, 0);
  std::string bytes = Slurp(Path("DB"));
  bytes[35] = 'X';  // record 2's magic (10 + 22 + 3)
  Spit(Path("DB"), bytes);
  Result dump = Run({"dump", Path("DB"), "--headers"});
  EXPECT_EQ(dump.status, 0);
  // Each record takes its 22-byte header plus its data, so record 2 spans 35 to 59 and record 3
  // starts at 60. The search for the next magic therefore skips 25 bytes, and only record 2 is
  // lost.
  EXPECT_NE(dump.out.find("@35  damaged header (no record magic): resync skipped 25 bytes to @60"),
            std::string::npos)
      << dump.out;
  EXPECT_EQ(dump.out.find("text \""), std::string::npos) << "--headers shows no data";
  Result check = Run({"check", Path("DB")});
  // Damage that a resync gets past still counts as a database that opens, so the status stays 0.
  EXPECT_EQ(check.status, 0);
  EXPECT_NE(check.out.find("3 live records"), std::string::npos) << check.out;  // 1, 3, 4
  EXPECT_NE(check.out.find("resync: damaged header at @35, skipped 25 bytes to @60"),
            std::string::npos)
      << check.out;
}

TEST_F(IdbtoolTest, CheckGivesTheOpenStatus) {
  Spit(Path("desc.txt"), "1 b text \"one\"\n");
  ASSERT_EQ(Run({"make", Path("GOOD"), Path("desc.txt")}).status, 0);
  // GOOD is 10 + 22 + 3 = 35 bytes long, so the three added bytes are the start of a record header
  // at @35.
  Spit(Path("CUT"), Slurp(Path("GOOD")) + "RE\x01");
  Spit(Path("SHORT"), "DC");
  struct Case {
    const char* name;
    int status;
    const char* says;
    // Rows that leave this out run without a fault. The last row uses the intact GOOD again, so
    // its status 1 comes from the fault alone.
    const char* environment = "";
  } cases[] = {
      {"GOOD", 0, "opens (IdbOpen 0): 1 live records"},
      {"SHORT", 0, "shorter than its 10-byte file header"},
      {"CUT", 1, "a record header is cut short at @35 (3 of 22 bytes before the end)"},
      {"MISSING", 2, "cannot be opened for reading and writing"},
      {"CUTDATA", 0,
       "cut: the last record, gid 2 (0x00000002) at @35, has 5 of its 9 data bytes: an append "
       "that never completed; it is left out, and the next write cuts it off"},
      {"GOOD", 1, "the file cannot be read at @10 (a read error, not damage)", "W16_FAULTS=read:1"},
  };
  Spit(Path("two.txt"), "1 b text \"one\"\n2 b text \"123456789\"\n");
  ASSERT_EQ(Run({"make", Path("CUTDATA"), Path("two.txt")}).status, 0);
  // Record 2 starts at @35 with 9 data bytes, which makes the file 66 bytes long; cutting 4 leaves
  // its header whole and 5 bytes of data.
  fs::resize_file(Path("CUTDATA"), fs::file_size(Path("CUTDATA")) - 4);
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
    Result check = Run({"check", Path(cases[i].name)}, "", cases[i].environment);
    EXPECT_EQ(check.status, cases[i].status) << "row " << i;
    // The verdict is looked for on standard output in the failing rows too, since it is the result
    // that check was asked for.
    EXPECT_NE(check.out.find(cases[i].says), std::string::npos) << "row " << i << ": " << check.out;
  }
}

TEST_F(IdbtoolTest, BadInputGivesOneClearLine) {
  Spit(Path("desc.txt"), "1 b text \"one\"\n");
  ASSERT_EQ(Run({"make", Path("DB"), Path("desc.txt")}).status, 0);
  Spit(Path("dup.txt"), "1 b empty\n2 b empty\n0x1 t text \"again\"\n");
  Spit(Path("badhex.txt"), "1 b hex 0G\n");
  // Good bytes first: the word that is none is still the one named.
  Spit(Path("oddhex.txt"), "1 b hex 0a0b 0c0 0d\n");
  // 0b would be valid as a bare word; it is the quotes that make it text and so no hex data.
  Spit(Path("quotedhex.txt"), "1 b hex 0a \"0b\"\n");
  Spit(Path("big.txt"), "1 b file big.bin\n");
  // One byte more than the record header's two-byte length can express, which is 65535.
  Spit(Path("big.bin"), std::string(65536, 'x'));
  // A folder or a device is never taken for a record's data.
  Spit(Path("folder.txt"), "1 b file .\n");
  // Reading /dev/zero never reaches an end, so the refusal has to come before the data is read.
  Spit(Path("device.txt"), "1 b file /dev/zero\n");
  // Decoded texts and raw bytes echoed back: shown escaped, on one line.
  Spit(Path("form.txt"), "1 b \"te\\r\\nxt\\0!\" \"x\"\n");
  Spit(Path("gid.txt"), std::string("\"1\\t\\x7f\\xe9\" b empty\n"));
  // Status 3 is for a command or description that is wrong in itself; status 1 is for a
  // well-formed request that could not be met, such as a get of a record that is not there.
  constexpr int kFailed = 1, kBadInput = 3;
  // Each row is one command line, its exit status and a part of its message. The Gid rows include
  // 4294967296, which is 2^32 and so one past the largest 32-bit value.
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* says;
  } cases[] = {
      {{}, kBadInput, "no command"},
      {{"frob", Path("DB")}, kBadInput, "unknown command 'frob'"},
      {{"dump"}, kBadInput, "dump takes 1 argument"},
      {{"get", Path("DB"), "0x1G"}, kBadInput, "'0x1G' is not a Gid"},
      {{"get", Path("DB"), "4294967296"}, kBadInput, "'4294967296' is not a Gid"},
      {{"get", Path("DB"), "0x0x5"}, kBadInput, "'0x0x5' is not a Gid"},
      {{"get", Path("DB"), "1\n2"}, kBadInput, "'1\\x0A2' is not a Gid"},
      {{"get", Path("DB"), "9"}, kFailed, "no readable live record 9 (0x00000009)"},
      {{"put", Path("DB"), "1"}, kBadInput, "put needs one of --text and --file"},
      {{"put", Path("DB"), "1", "--text", "a", "--kind", "300"}, kBadInput, "'300' is not a kind"},
      {{"put", Path("DB"), "1", "--file", Path("none")}, kBadInput, "cannot read"},
      {{"dump", Path("DB"), "--bogus"}, kBadInput, "unknown option --bogus"},
      {{"check", Path("DB"), "--kind", "t"}, kBadInput, "--kind, --text and --file belong to put"},
      {{"check"}, kBadInput, "check takes 1 argument"},
      {{"check", "C:\\IDB\\MAIN.IDX"}, kBadInput, "a DOS path needs a machine"},
      {{"make", Path("NEW"), Path("dup.txt")},
       kBadInput,
       "line 3: Gid 0x00000001 was given on line 1"},
      {{"make", Path("NEW"), Path("badhex.txt")},
       kBadInput,
       "line 1: '0G' is not hexadecimal bytes"},
      {{"make", Path("NEW"), Path("oddhex.txt")}, kBadInput, "line 1: '0c0' is not hexadecimal bytes"},
      {{"make", Path("NEW"), Path("quotedhex.txt")}, kBadInput, "line 1: '0b' is not hexadecimal bytes"},
      {{"make", Path("NEW"), Path("big.txt")}, kBadInput, "line 1: the data has 65536 bytes"},
      {{"make", Path("NEW"), Path("folder.txt")}, kBadInput, "is not a regular file"},
      {{"make", Path("NEW"), Path("device.txt")}, kBadInput, "line 1: /dev/zero is not a regular file"},
      {{"make", Path("NEW"), Path("form.txt")},
       kBadInput,
       "line 1: 'te\\x0D\\x0Axt\\x00!' is not text, hex, file or empty"},
      {{"make", Path("NEW"), Path("gid.txt")},
       kBadInput,
       "line 1: '1\\x09\\x7F\\xE9' is not a Gid"},
      {{"make", Path("NEW"), "--type", "x", Path("desc.txt")}, kBadInput, "'x' is not a type"},
      {{"make", Path("NODIR/NEW"), Path("desc.txt")}, kBadInput, "its directory does not exist"},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
    Result r = Run(cases[i].args);
    EXPECT_EQ(r.status, cases[i].status) << "row " << i << ": " << r.err;
    EXPECT_EQ(r.out, "") << "row " << i;
    // rfind with position 0 can match only at the start, so this asks that the message begins with
    // the tool's name.
    EXPECT_EQ(r.err.rfind("idbtool: ", 0), 0u) << "row " << i << ": " << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << "row " << i << ": " << r.err;
    EXPECT_NE(r.err.find(cases[i].says), std::string::npos) << "row " << i << ": " << r.err;
    // The explicit length makes the NUL one of the characters searched for. The line feed is left
    // out because the message itself ends in one.
    EXPECT_EQ(r.err.find_first_of(std::string("\r\t\0", 3)), std::string::npos) << "row " << i;
  }
  // All the refused makes in the table that name NEW share this check: none of them may leave even
  // a partial database behind.
  EXPECT_FALSE(fs::exists(Path("NEW")));
}

TEST_F(IdbtoolTest, AFailedMakeLeavesTheOldFile) {
  Spit(Path("desc.txt"), "1 b text \"one\"\n");
  ASSERT_EQ(Run({"make", Path("DB"), Path("desc.txt")}).status, 0);
  const std::string before = Slurp(Path("DB"));
  // The first line is valid and the second is not, so make fails after it has already accepted a
  // record, and the old file must survive that.
  Spit(Path("bad.txt"), "2 b text \"two\"\nnonsense\n");
  EXPECT_EQ(Run({"make", Path("DB"), Path("bad.txt")}).status, 3);
  EXPECT_EQ(Slurp(Path("DB")), before);
}

TEST_F(IdbtoolTest, WorksOnAMachinesDosPaths) {
  // The settings give the machine a small drive A, used at the end of this test for the case of a
  // full disk.
  zubtest::TempMachine machine(zubtest::MachineOptions{"[drive A]\nfree=2048\ncluster=512\n"});
  // make does not create folders, so the database's directory has to exist on the machine's drive
  // C first.
  fs::create_directories(machine.hostC("ZUB25\\IDB"));
  Spit(Path("desc.txt"), "version 90.3\n");
  Result made =
      Run({"make", "--machine", machine.folder(), "C:\\ZUB25\\IDB\\MAIN.IDX", Path("desc.txt")});
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_TRUE(fs::exists(machine.hostC("ZUB25\\IDB\\MAIN.IDX")));
  // The path is in lower case and --machine comes last: DOS names match in any case, and options
  // may follow the other arguments. The Gid is not in the description, so this put adds a record.
  EXPECT_EQ(Run({"put", "c:\\zub25\\idb\\main.idx", "0x14000044", "--text", "ZUB26", "--machine",
                 machine.folder()})
                .status,
            0);
  EXPECT_EQ(
      Run({"get", "C:\\ZUB25\\IDB\\MAIN.IDX", "0x14000044", "--machine", machine.folder()}).out,
      "ZUB26");
  // A drive without room: the disk question is printed, answered Cancel, and
  // the file stays as it was.
  fs::create_directories(machine.folder() + "/drive_a");
  ASSERT_EQ(Run({"make", "--machine", machine.folder(), "A:\\MAIN.IDX", Path("desc.txt")}).status,
            0);
  // The database is made while there is still room; only then is the space used up, by a file
  // placed directly in the host folder that stands for drive A.
  Spit(machine.folder() + "/drive_a/FILLER", std::string(1024, 'f'));
  const std::string before = Slurp(machine.folder() + "/drive_a/MAIN.IDX");
  Result full = Run({"put", "A:\\MAIN.IDX", "5", "--text", "new", "--machine", machine.folder()});
  EXPECT_EQ(full.status, 1);
  EXPECT_NE(full.err.find("There is not enough disk space to continue!"), std::string::npos)
      << full.err;
  EXPECT_EQ(Slurp(machine.folder() + "/drive_a/MAIN.IDX"), before);
}

TEST_F(IdbtoolTest, HelpNamesEveryCommand) {
  Result help = Run({"--help"});
  EXPECT_EQ(help.status, 0);
  // The last entry is no command but a line of the description format, which the help has to
  // explain as well.
  for (const char* command : {"dump", "check", "get", "put", "make", "version MAJOR.MINOR"})
    EXPECT_NE(help.out.find(command), std::string::npos) << command;
}

}  // namespace
