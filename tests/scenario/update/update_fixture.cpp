// update_fixture.cpp - the machine, the package and the runs of
// update_fixture.h.
#include "update_fixture.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "child.h"
#include "idb/idb.h"
#include "install/fileutil.h"
#include "mem/mem.h"
#include "w16/layer.h"

namespace fs = std::filesystem;

namespace updatetest {

namespace {

constexpr int kRunSeconds = 60;  // a whole run of setup takes well under a second

std::string Bin(const std::string& name) { return std::string(ZUB_BIN_DIR) + "/" + name; }

// Splits at LF, so a final newline adds no empty last line and empty text gives an empty vector.
// With crlf set, one CR is dropped from the end of each line; otherwise a CR stays in the text.
std::vector<std::string> Lines(const std::string& text, bool crlf) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (crlf && !line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(line);
  }
  return out;
}

// The numbers hold the build with its first part in the low byte: 0x035A is 0x5A = 90 and 3, the
// 90.3 that UpdatedRecords stamps, and 0x025A matches Version(0x5A, 0x02). Change them together
// with those.
const char kManifest[] =
    "title = Zubanet Test Update\n"
    "record = ZUB TEST\n"
    "marker = TEST 90.3\n"
    "welcome = Welcome to the test update.\n"
    "notfound = Setup could not find Zubanet.\n"
    "version = 0x035A\n"
    "accept = 0x025A\n"
    "dir = IDB\n"
    "unzip = beside\n"
    "file VORA.EXE = VORA.EXE\n"
    "file system\\ole2.dll = OLE2.DLL\n"
    "file IDB\\MERGE.DB = MERGE.DB\n";

}  // namespace

const std::vector<idbtest::Rec> kClientRecords = {
    {0x01000100, "Welcome to Zubanet", 'p'},
    {0x14000100, "message centre", 't'},
    {0x14000200, "same", 'b'},
};

// The first two gids repeat client records, so they test replacement; the third is new. The
// scenario tests spell out gids, sizes and order in their log lines: 0x14000100 with 18 characters
// is "Wrote GID 335544576 (size 18)".
const std::vector<idbtest::Rec> kMergeRecords = {
    {0x14000100, "new message centre", 't'},  // another length: appended
    {0x14000200, "SAME", 'b'},                // the same length: in place
    {0x01000300, "node list", 'b'},
    {0x14000400, "", 'b'},                    // no data: not copied
};

const char kNewLibrary[] = "MZ library 2";
const char kOldLibrary[] = "MZ library 1";

void UpdateTest::OldLibrary() {
  std::string host = Host("C:\\WINDOWS\\SYSTEM\\OLE2.DLL");
  machine.writeFile(host, kOldLibrary);
  // The date is set after the write, since writing the file would make it new again.
  fs::last_write_time(host, fs::file_time_type::clock::now() - std::chrono::hours(24 * 365));
}

std::string Version(int byte1, int byte2) {
  // Built from a list of characters because the first byte is zero: taken as a C string, the text
  // would end there. Version(0x5A, 0x02) gives the four bytes 00 5A 02 00.
  return std::string{'\0', static_cast<char>(byte1), static_cast<char>(byte2), '\0'};
}

idbtest::Records UpdatedRecords(const std::string& clientVersion) {
  idbtest::Records out;
  // The client's records go in first so that merge records with the same gid replace them:
  // 0x14000100 ends as "new message centre", while 0x01000100 keeps the client's text.
  for (const idbtest::Rec& rec : kClientRecords) out[rec.gid] = rec.data;
  for (const idbtest::Rec& rec : kMergeRecords)
    if (!rec.data.empty()) out[rec.gid] = rec.data;
  std::string version = clientVersion;
  // Bytes 0 and 3 stay as the client had them. The argument must hold at least three bytes, as
  // Version gives.
  version[1] = 0x5A;
  version[2] = 0x03;
  out[GID_VERSION] = version;
  out[GID_HEADER_TEXT] = "ZUB TEST";
  out[GID_MARKER_TEXT] = "TEST 90.3";
  return out;
}

UpdateTest::UpdateTest(const std::string& extraIni)
    : machine(zubtest::MachineOptions{extraIni}) {
  MemReset();
  std::string work = machine.folder() + "/package";
  machine.writeFile(work + "/manifest", kManifest);
  machine.writeFile(work + "/VORA.EXE", "MZ client 90.3");
  machine.writeFile(work + "/MERGE.DB", idbtest::Database(kMergeRecords, 0x00000001));
  // The package's system library is newer than any copy a test installs.
  machine.writeFile(work + "/OLE2.DLL", kNewLibrary);
  fs::last_write_time(work + "/OLE2.DLL", fs::file_time_type::clock::now());
  setupPath = machine.folder() + "/setup";
  std::string command = "'" + Bin("mkpkg") + "' build '" + work + "/manifest' -o '" + setupPath +
                        "' > '" + work + "/mkpkg.out' 2>&1";
  // A failed build is recorded without stopping, because the fatal ASSERT macros cannot be used in
  // a constructor. The test body still runs, with setupPath set.
  if (zubtest::RunShell(command) != 0)
    ADD_FAILURE() << "mkpkg failed: " << machine.readFile(work + "/mkpkg.out");
}

// Each component is matched without regard to case, as DOS names are: an
// existing host entry of any case is the one meant.
std::string UpdateTest::Host(const std::string& path) const {
  // A path without a drive letter is taken to be on C:. For example, C:\ZUB25\IDB becomes
  // drive_c/ZUB25/IDB under the machine's folder.
  std::string rest = path.size() >= 2 && path[1] == ':' ? path.substr(2) : path;
  char drive = path.size() >= 2 && path[1] == ':' ? static_cast<char>(tolower(path[0])) : 'c';
  std::string out = machine.folder() + "/drive_" + drive;
  std::istringstream parts(rest);
  for (std::string part; std::getline(parts, part, '\\');) {
    // The backslash after the colon yields an empty part; skipping it makes "C:\" the drive folder
    // itself, without a trailing slash.
    if (part.empty()) continue;
    std::string name = part;
    std::error_code ignored;
    // A folder that does not exist lists as empty instead of throwing, so the remaining parts keep
    // the spelling given. That lets callers name files they are about to create.
    for (auto& entry : fs::directory_iterator(out, ignored))
      if (strcasecmp(entry.path().filename().c_str(), part.c_str()) == 0)
        name = entry.path().filename().string();
    out += "/" + name;
  }
  return out;
}

void UpdateTest::Client(const std::string& dir, const std::string& version, int day, bool program) {
  if (program) machine.writeFile(Host(dir + "\\VORA.EXE"), "MZ client 90.2");
  std::vector<idbtest::Rec> recs = {{GID_VERSION, version}};
  recs.insert(recs.end(), kClientRecords.begin(), kClientRecords.end());
  machine.writeFile(Host(dir + "\\IDB\\MAIN.IDX"), idbtest::Database(recs));
  // A DOS date sits in the high word: years since 1980 from bit 9, the month from bit 5, the day
  // below. 1 January 1996 is (16 << 9) + 32 + 1 = 0x2021, and day 3 makes it 0x2024, the 4th. Keep
  // day within 0 to 30, as 31 would carry into the month. The low word, the time, is midnight.
  FileStamp stamp = (static_cast<FileStamp>(((1996 - 1980) << 9) | (1 << 5) | 1) << 16) + 
                    (static_cast<FileStamp>(day) << 16);
  std::string db = dir + "\\IDB\\MAIN.IDX";
  // Takes the DOS path, unlike writeFile above, which is given the host path. It comes after the
  // write so that the write cannot replace the date.
  ASSERT_EQ(FileSetStamp(db.c_str(), stamp), 1) << db;
}

void UpdateTest::AppPath(const std::string& value) {
  ASSERT_TRUE(WriteProfileString("VORA", "AppPath", value.c_str()));
}

std::string UpdateTest::AppPath() const {
  char value[256];
  GetProfileString("VORA", "AppPath", "<none>", value, sizeof value);
  return value;
}

RunResult UpdateTest::Run(const std::string& script) {
  RunResult run;
  std::string scriptFile = machine.folder() + "/run.script";
  std::string transcript = machine.folder() + "/run.transcript";
  std::string errors = machine.folder() + "/run.stderr";
  machine.writeFile(scriptFile, script);
  std::vector<std::string> env = {"W16_DISPLAY=headless", "W16_SCRIPT=" + scriptFile,
                                  "W16_MACHINE=" + machine.folder(),
                                  "W16_TRANSCRIPT=" + transcript};
  for (char** e = environ; *e; e++) {
    std::string v = *e;
    // Inherited W16_ settings and DISPLAY are left out, so the values above are the only ones the
    // child gets and the caller's environment cannot change the run. Everything else is passed on.
    if (v.rfind("W16_", 0) != 0 && v.rfind("DISPLAY=", 0) != 0) env.push_back(v);
  }
  zubtest::ChildOptions options;
  options.env = env;
  options.cwd = Host("C:\\");
  // Truncated on opening, so a second Run in the same test does not show the first one's errors.
  options.output = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  pid_t pid = zubtest::StartChild(setupPath, {}, options);
  if (options.output >= 0) close(options.output);
  int status = zubtest::WaitChild(pid, "setup", kRunSeconds);
  if (status != -1) run.status = status;
  run.transcript = Lines(machine.readFile(transcript), false);
  run.stderrText = machine.readFile(errors);
  w16::ResetLayer();  // the run changed the files behind the layer's back
  return run;
}

std::vector<std::string> UpdateTest::LogLines(const std::string& path) const {
  return Lines(machine.readFile(Host(path)), true);
}

std::vector<std::string> UpdateTest::LogFiles() const {
  std::vector<std::string> out;
  // Walks the whole machine folder and gives host paths relative to it, such as
  // "/drive_c/ZUB25/update.log", in no particular order.
  for (auto& entry : fs::recursive_directory_iterator(machine.folder())) {
    std::string name = entry.path().filename().string();
    if (strcasecmp(name.c_str(), "update.log") == 0)
      out.push_back(entry.path().string().substr(machine.folder().size()));
  }
  return out;
}

idbtest::Records UpdateTest::Records(const std::string& path) const {
  IdbHandle handle = nullptr;
  // A database that does not open gives one made-up record under gid 0, so a comparison fails with
  // a readable text instead of looking like an empty database.
  if (IdbOpen(path.c_str(), &handle) != IDB_OPEN_OK) return {{0, "<does not open>"}};
  idbtest::Records out = idbtest::LiveRecords(handle);
  IdbClose(handle);
  return out;
}

std::string UpdateTest::Snapshot() const {
  std::string out;
  std::vector<std::string> files;
  // Only files below a drive folder count, because Run writes its script, transcript and errors
  // beside those folders. Empty directories and file dates are not compared.
  for (auto& entry : fs::recursive_directory_iterator(machine.folder()))
    if (entry.is_regular_file() && entry.path().string().find("/drive_") != std::string::npos)
      files.push_back(entry.path().string());
  // Directory order is unspecified, so without sorting two snapshots of the same files could
  // differ.
  std::sort(files.begin(), files.end());
  for (const std::string& file : files) out += file + "\n" + machine.readFile(file) + "\n";
  return out;
}

::testing::AssertionResult HasInOrder(const std::vector<std::string>& lines,
                                      const std::vector<std::string>& want) {
  // The position only moves forward, and other lines may lie between matches. Each match uses up
  // its line, so a line wanted twice must occur twice: A, B, A satisfies A, A but not B, B.
  size_t at = 0;
  for (const std::string& line : want) {
    bool prefix = !line.empty() && line.back() == '*';
    std::string text = prefix ? line.substr(0, line.size() - 1) : line;
    while (at < lines.size() && (prefix ? lines[at].rfind(text, 0) != 0 : lines[at] != text)) at++;
    if (at == lines.size()) {
      ::testing::AssertionResult failure = ::testing::AssertionFailure();
      failure << "no line \"" << line << "\" in its place; the lines:";
      for (const std::string& l : lines) failure << "\n  " << l;
      return failure;
    }
    at++;
  }
  return ::testing::AssertionSuccess();
}

}  // namespace updatetest
