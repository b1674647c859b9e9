// install_fixture.cpp - the machine, the package and the program's modules
// of install_fixture.h.
#include "install_fixture.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/globals.h"
#include "child.h"
#include "content.h"
#include "install/fileutil.h"
#include "install/install.h"
#include "log/log.h"
#include "mem/mem.h"
#include "package/package.h"
#include "program_reset.h"
#include "ui/frame.h"
#include "w16/layer.h"

namespace fs = std::filesystem;

namespace installtest {

namespace {

// A file that can't be opened gives an empty string, the same as an empty file, so tests that must
// tell the two apart call Exists first.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void Spit(const std::string& path, const std::string& content) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

std::string Bin(const std::string& name) { return std::string(ZUB_BIN_DIR) + "/" + name; }

// Puts KEY=VALUE lines under their [section] of an INI text, adding the
// section at the end when it is not there.
std::string MergeIni(std::string ini, const std::string& extra) {
  std::istringstream lines(extra);
  std::string section;
  for (std::string line; std::getline(lines, line);) {
    if (line.empty()) continue;
    if (line[0] == '[') {
      section = line;
      continue;
    }
    // The newline in the search makes the header match as a whole line. A section appended for one
    // key is found here for the next, so it is added once.
    size_t at = ini.find(section + "\n");
    if (at == std::string::npos) {
      ini += "\n" + section + "\n" + line + "\n";
    } else {
      at += section.size() + 1;
      // The key goes directly under the header, ahead of the keys already there, so several added
      // keys end up in reverse order: A=1 then B=2 gives B=2, A=1.
      ini.insert(at, line + "\n");
    }
  }
  return ini;
}

}  // namespace

// The date sits in the high word, so stamps compare in time order as plain numbers. 1996-03-14
// 10:20:30 gives date (16 << 9) | (3 << 5) | 14 = 0x206E and time (10 << 11) | (20 << 5) | 15 =
// 0x528F, hence 0x206E528F. Seconds are kept in steps of two, so an odd second is rounded down.
uint32_t DosStamp(int year, int month, int day, int hour, int minute, int second) {
  uint32_t date = static_cast<uint32_t>(((year - 1980) << 9) | (month << 5) | day);
  uint32_t time = static_cast<uint32_t>((hour << 11) | (minute << 5) | (second / 2));
  return (date << 16) | time;
}

std::string Content(size_t size, unsigned seed) { return zubtest::MixedContent(size, seed); }

// The output goes to a temporary file rather than a pipe, so a talkative program can't block on a
// full pipe while it is waited for. The file is read only after the wait, when the output is
// complete.
int RunTool(const std::vector<std::string>& argv, std::string* output, int seconds) {
  char outName[] = "/tmp/zubtool-XXXXXX";
  int out = mkstemp(outName);
  if (out < 0) {
    ADD_FAILURE() << "no temporary file for the output of " << argv[0];
    return -1;
  }
  zubtest::ChildOptions options;
  options.output = out;
  pid_t pid = zubtest::StartChild(argv[0], std::vector<std::string>(argv.begin() + 1, argv.end()),
                                  options);
  close(out);
  int status = zubtest::WaitChild(pid, argv[0], seconds);
  if (output) *output = Slurp(outName);
  unlink(outName);
  return status;
}

// Setup failures throw, because the fatal ASSERT macros need a function returning void and can't
// be used in a constructor.
InstallScenario::InstallScenario(const MachineSpec& spec) {
  std::string pattern = (fs::temp_directory_path() / "zubinstall-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  std::string top = pattern;
  folder = top + "/machine";
  // Host programs count as loaded modules only where a test says so.
  std::vector<std::string> init = {Bin("w16"), "init", folder, "--running", "no"};
  init.insert(init.end(), spec.initOptions.begin(), spec.initOptions.end());
  std::string output;
  if (RunTool(init, &output) != 0) throw std::runtime_error("w16 init failed: " + output);
  // Without Z: (the host's root), a program of another test running on the
  // host is not inside this machine's drives, so it never counts as a loaded
  // module here: only the InUse tests' own program does.
  std::string ini = Slurp(folder + "/machine.ini");
  size_t z = ini.find("Z=remote,/\n");
  if (z != std::string::npos) ini.erase(z, std::string("Z=remote,/\n").size());
  Spit(folder + "/machine.ini", MergeIni(ini, spec.extraIni));
  for (char drive = 'd'; drive <= 'z'; ++drive) {
    // Subtracting 32 turns the lower-case letter into upper case: 'd' looks for "[drive D]" and
    // makes drive_d. The loop starts after C, whose folder is used below without being asked for.
    std::string marker = std::string("[drive ") + static_cast<char>(drive - 32) + "]";
    if (spec.extraIni.find(marker) != std::string::npos)
      fs::create_directories(folder + "/drive_" + drive);
  }
  work = folder + "/drive_c/WORK";
  fs::create_directories(work);
  std::string error;
  // machine.ini and the drive folders must be final before this point, since the machine is opened
  // from them.
  if (!w16::OpenMachine(folder, &error)) throw std::runtime_error("OpenMachine: " + error);
  w16::ResetLayer();
  zubtest::ResetProgram();
  AnswerBoxes();
}

// The text is recorded before the answer is chosen, so box n takes answers[n - 1]; with two
// answers, a third box gets Cancel. Clearing boxes starts again from the first answer. The before
// action runs while the program still waits for the button, which lets a test free disk space or
// end a process ahead of Retry.
void InstallScenario::AnswerBoxes() {
  w16::SetMessageBoxHook([this](HWND, const char* text, const char*, UINT) {
    boxes.push_back(text);
    if (boxes.size() > answers.size()) return IDCANCEL;
    Answer& answer = answers[boxes.size() - 1];
    if (answer.before) answer.before();
    return answer.button;
  });
}

void InstallScenario::ChangeDirectory(const std::string& dosPath) {
  ASSERT_EQ(chdir(Host(dosPath).c_str()), 0) << dosPath;
  // The layer takes its current drive and directory from the host's when it starts.
  w16::ResetLayer();
  // ResetLayer is followed by setting the hook again, as in the constructor, so that boxes stay
  // answered.
  AnswerBoxes();
}

// The package, window and memory are released while the machine is still open. The hook captures
// this object, so it must be removed before the object goes.
InstallScenario::~InstallScenario() {
  std::string error;
  if (chdir("/") != 0) ADD_FAILURE() << "cannot leave the machine's folder";
  PkgClose();
  DestroyFrameWindow();
  MemReleaseAll();
  w16::SetMessageBoxHook({});
  w16::LoadScript("", &error);
  w16::ResetLayer();
  w16::CloseMachine();
  std::error_code ignored;
  fs::path top = fs::path(folder).parent_path();
  // Deleting a directory's contents needs owner rights on it, so these are added first. Errors are
  // ignored so that cleanup can't throw out of the destructor.
  for (auto it = fs::recursive_directory_iterator(top, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored))
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(top, ignored);
}

void InstallScenario::Package(const std::string& lines, const std::vector<PackageFile>& files,
                              bool withUnzip) {
  std::string manifest = "title = Zubanet 2.6 Update\nversion = 2.6\naccept = 2.5\n" + lines + "\n";
  if (withUnzip) manifest += "unzip = beside\n";
  for (size_t i = 0; i < files.size(); ++i) {
    std::string name = "F" + std::to_string(i);
    // The content is stored under a plain host name and the manifest maps the entry to it: a
    // second file TOOL\X.DAT is written as F1 and listed as "file TOOL\X.DAT = F1".
    Write("C:\\WORK\\" + name, files[i].content, files[i].stamp);
    manifest += "file " + files[i].name + " = " + name + "\n";
  }
  Spit(work + "/manifest", manifest);
  std::string output;
  int status = RunTool(
      {Bin("mkpkg"), "build", work + "/manifest", "-o", work + "/PKG.ZUB", "--package-only"},
      &output);
  ASSERT_EQ(status, 0) << "mkpkg: " << output;
  packageBytes_ = Slurp(work + "/PKG.ZUB");
  ASSERT_TRUE(ReadPackage()) << "fatal error " << FatalError;
}

bool InstallScenario::ReadPackage() {
  // The package from an earlier read is closed before its file is overwritten and opened again.
  PkgClose();
  Spit(work + "/PKG.ZUB", packageBytes_);
  lstrcpy(PackagePath, "C:\\WORK\\PKG.ZUB");
  return PkgOpen() && PkgReadHeader();
}

BOOL InstallScenario::Install(const std::string& destDir) {
  lstrcpy(DestDir, destDir.c_str());
  // The result is ignored because the directory may already exist, from files the test put there
  // or from an earlier pass.
  _dos_mkdir(DestDir);
  // A frame window left by an earlier call is used again, so a test can run Install many times.
  if (FrameWindow == 0 && !CreateFrameWindow(PackageTitle)) {
    ADD_FAILURE() << "no frame window, fatal error " << FatalError;
    return 0;
  }
  return InstallFiles();
}

std::string InstallScenario::Log() {
  // The held lines go to update.log in a directory of the test's own.
  std::string dest = DestDir;
  // DestDir and FatalError are saved and put back around LogFinish, so a test can still check the
  // outcome of the install after reading its log.
  WORD fatal = FatalError;
  lstrcpy(DestDir, "C:\\WORK");
  FatalError = 0;
  LogFinish();
  lstrcpy(DestDir, dest.c_str());
  FatalError = fatal;
  std::string lines = Read("C:\\WORK\\update.log");
  // Removing the file and resetting the log keeps these lines out of the next call's result.
  fs::remove(Host("C:\\WORK\\update.log"));
  LogReset();
  return lines;
}

std::string InstallScenario::Host(const std::string& dosPath) const {
  std::string host;
  w16::DosToHost(dosPath, &host);
  return host;
}

bool InstallScenario::Exists(const std::string& dosPath) const { return fs::exists(Host(dosPath)); }

std::string InstallScenario::Read(const std::string& dosPath) const { return Slurp(Host(dosPath)); }

void InstallScenario::Write(const std::string& dosPath, const std::string& content,
                            uint32_t stamp) {
  // The path must contain a backslash: C:\ZUB25\A.OLD gives the directory C:\ZUB25.
  std::string directory = dosPath.substr(0, dosPath.rfind('\\'));
  CreateDirPath(directory.c_str());
  // The content goes straight to the host file, not through the layer's file calls; a test that
  // needs the layer to see the write uses _lcreat and _lwrite instead.
  Spit(Host(dosPath), content);
  if (stamp != 0) {
    EXPECT_EQ(FileSetStamp(dosPath.c_str(), stamp), 1) << dosPath;
  }
}

uint32_t InstallScenario::Stamp(const std::string& dosPath) const {
  return FileGetStamp(dosPath.c_str());
}

std::vector<std::string> InstallScenario::Transcript() const { return w16::TranscriptLines(); }

}  // namespace installtest
