// install_fixture.h - the install as a user meets it: a machine made with
// `w16 init`, a package built with `mkpkg` from a manifest, and the
// program's own code (package reader, frame window, install loop, space
// check) run in this process on that machine, with the prompts answered by
// a hook and the modal dialogs by the scripted user.
#pragma once

#include <gtest/gtest.h>
#include <w16/windows.h>

#include <functional>
#include <string>
#include <vector>

namespace installtest {

// A file of the package: the manifest's NAME, its content and its DOS date
// and time (0: the moment it was written).
struct PackageFile {
  std::string name;
  std::string content;
  uint32_t stamp = 0;
};

// What a test asks of the machine: `w16 init` options, and KEY=VALUE lines
// under [section] headers merged into machine.ini's sections ([drive C]
// cluster=, more drives); a drive named in a [drive X] section gets a folder.
struct MachineSpec {
  std::vector<std::string> initOptions;
  std::string extraIni;
};

// One answer to a message box: the button, and what the user does first.
struct Answer {
  int button;
  std::function<void()> before;
};

class InstallScenario : public ::testing::Test {
 protected:
  explicit InstallScenario(const MachineSpec& spec = {});
  ~InstallScenario() override;

  // Builds the package (`mkpkg build --package-only`, with unzip.dll first
  // unless withUnzip is false) from these manifest lines (lists, texts) and
  // files, and reads it with PkgOpen and PkgReadHeader. Fails the test when
  // either step fails.
  void Package(const std::string& lines, const std::vector<PackageFile>& files,
               bool withUnzip = true);
  // The package file's bytes, to damage it, before Read.
  std::string& PackageBytes() { return packageBytes_; }
  // Writes PackageBytes() back and reads the package; false with FatalError
  // set when the reader refuses it.
  bool ReadPackage();

  // DestDir, the frame window, then InstallFiles; its result.
  BOOL Install(const std::string& destDir = "C:\\ZUB25");
  // The run log since the last call (LogFinish into C:\WORK, then read).
  std::string Log();

  // The process's current directory (the source side of the renames); before
  // Package, since the layer starts afresh from it.
  void ChangeDirectory(const std::string& dosPath);

  // Host paths and files of the machine.
  std::string Host(const std::string& dosPath) const;  // through the layer's mapping
  bool Exists(const std::string& dosPath) const;
  std::string Read(const std::string& dosPath) const;
  void Write(const std::string& dosPath, const std::string& content, uint32_t stamp = 0);
  uint32_t Stamp(const std::string& dosPath) const;

  // Message boxes: each shown text, answered by the next of answers (Cancel
  // when none is left).
  std::vector<std::string> boxes;
  std::vector<Answer> answers;
  // Transcript lines of the dialogs shown.
  std::vector<std::string> Transcript() const;

  std::string folder;  // the machine folder
  std::string work;    // host folder of the manifest and its files
  std::string packagePath;

 private:
  void AnswerBoxes();
  std::string packageBytes_;
};

// A DOS stamp from its parts.
uint32_t DosStamp(int year, int month, int day, int hour, int minute, int second);
// Bytes of a given size that deflate to something (text, noise and runs).
std::string Content(size_t size, unsigned seed);
// Runs ARGV with a time limit; gives its exit status and *output (stdout and
// stderr); a program that overstays is killed and the test fails saying so.
int RunTool(const std::vector<std::string>& argv, std::string* output, int seconds = 60);

}  // namespace installtest
