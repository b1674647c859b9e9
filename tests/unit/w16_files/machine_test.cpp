// machine_test.cpp - machine.ini, the drive table, drive types, the Windows
// directory, the previous-instance lock and the loaded-module list.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>

#include "files_fixture.h"

namespace filetest {
namespace {

// Writes through a temporary stream, which is flushed and closed when the statement ends, so the
// text is on disk before any OpenMachine reads it. An older machine.ini in the same folder is
// replaced, so a test may call this again on one folder.
std::string WriteIni(const std::string& folder, const std::string& text) {
  fs::create_directories(folder);
  std::ofstream(folder + "/machine.ini") << text;
  return folder;
}

class MachineIniTest : public FilesTest {};

TEST_F(MachineIniTest, MalformedFilesGiveOneLineNamingFileAndLine) {
  struct Case {
    const char* ini;
    const char* line;  // ":N:" expected in the error
    const char* what;  // part of the message
  } cases[] = {
      {"[drives]\nC=fixed\nthis is not a setting\n", ":3:", "expected [section] or key=value"},
      {"[drives]\nC=floppy\n", ":2:", "unknown drive kind 'floppy'"},
      {"[drives]\nCC=fixed\n", ":2:", "not a drive letter"},
      {"[drives]\nC=fixed\n[drive C]\nfree=lots\n", ":4:", "free='lots'"},
      {"[drives]\nC=fixed\n[drive C]\nfree=12X\n", ":4:", "free='12X'"},
      {"[drives]\nC=fixed\n[drive C]\ncluster=1000\n", ":4:", "cluster='1000'"},
      {"[drives]\nC=fixed\n[drive C]\ncluster=65536\n", ":4:", "cluster='65536'"},
      {"[drives]\nC=fixed\n[drive C]\nreadonly=maybe\n", ":4:", "readonly='maybe'"},
      {"[drives]\nC=fixed\n[drive D]\nfree=1M\n", ":3:", "[drive D]"},
      {"[drives]\nC=fixed\n[windows]\ndir=WINDOWS\n", ":4:", "not a full DOS path"},
      {"[drives]\nC=fixed\n[windows]\ndir=Q:\\WINDOWS\n", ":4:", "does not list"},
      {"[drives]\nC=fixed\n[windows]\ndir=C:\\WIN\\AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA\n",
       ":4:", "longer than the 66 characters"},
      {"C=fixed\n", ":1:", "before any [section]"},
      {"[drives\nC=fixed\n", ":1:", "without ']'"},
      {"[display]\ndepth=8\n", ":1:", "[drives]"},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    // Every row has its own folder, so the path looked for in the message can only come from this
    // row's open.
    std::string folder = WriteIni(machine_->folder() + "/bad" + std::to_string(i), cases[i].ini);
    std::string error;
    EXPECT_FALSE(w16::OpenMachine(folder, &error)) << "row " << i;
    EXPECT_NE(error.find(folder + "/machine.ini" + cases[i].line), std::string::npos)
        << "row " << i << ": " << error;
    EXPECT_NE(error.find(cases[i].what), std::string::npos) << "row " << i << ": " << error;
    // The message has to fit on one line, whatever the file held.
    EXPECT_EQ(error.find('\n'), std::string::npos) << "row " << i;
    // A refused file must not leave a machine open, neither a half-read one nor one from before.
    EXPECT_FALSE(w16::MachineIsOpen()) << "row " << i;
  }
}

// Cuts the text at every length from nothing to the whole, so the end falls inside section names,
// keys, values, the comment and the line ends. Some prefixes are valid files and some are not, so
// a row only asks that the open succeeds or gives a reason.
TEST_F(MachineIniTest, TruncatedMachineIniNeverCrashes) {
  const std::string full =
      "[drives]\nC=fixed\nA=removable\nZ=remote,/\n[drive C]\nfree=20M ; a comment\ncluster=2048\n"
      "readonly=no\n[windows]\ndir=C:\\WINDOWS\n[environment]\nPATH=C:\\DOS;C:\\WINDOWS\n";
  for (size_t cut = 0; cut <= full.size(); ++cut) {
    std::string folder = WriteIni(machine_->folder() + "/cut", full.substr(0, cut));
    std::string error;
    bool opened = w16::OpenMachine(folder, &error);
    EXPECT_TRUE(opened || !error.empty()) << "cut at " << cut;
  }
}

// These files must be refused before their content is read: /dev/zero has no end, and opening a
// pipe for reading normally blocks until somebody opens it for writing.
TEST_F(MachineIniTest, OnlyARegularFileOfASaneSizeIsRead) {
  struct Case {
    const char* name;
    // An ASSERT inside one of these functions leaves only that function, and the test goes on with
    // the open.
    std::function<void(const std::string&)> make;  // makes FOLDER/machine.ini
    const char* what;
  } cases[] = {
      {"endless device", [](const std::string& ini) { fs::create_symlink("/dev/zero", ini); },
       "not a regular file"},
      {"pipe", [](const std::string& ini) { ASSERT_EQ(mkfifo(ini.c_str(), 0644), 0); },
       "not a regular file"},
      {"folder", [](const std::string& ini) { fs::create_directories(ini); }, "not a regular file"},
      {"too large",
       [](const std::string& ini) {
         // The 17 bytes of valid settings, 4194304 semicolons and a line end make 4194322 bytes,
         // just over 4 MiB. The long line is a comment, so only the size can be the reason to
         // refuse it.
         std::ofstream(ini) << "[drives]\nC=fixed\n" << std::string(4 * 1024 * 1024, ';') << "\n";
       },
       "larger than"},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    std::string folder = machine_->folder() + "/special" + std::to_string(i);
    fs::create_directories(folder);
    cases[i].make(folder + "/machine.ini");
    std::string error;
    EXPECT_FALSE(w16::OpenMachine(folder, &error)) << cases[i].name;
    // The message goes from the file name straight to the reason, with no line number, since the
    // fault is in the file and not in a line of it.
    EXPECT_NE(error.find(folder + "/machine.ini: " + cases[i].what), std::string::npos)
        << cases[i].name << ": " << error;
  }
}

// With 100000 sections, a reader that searched all earlier sections for each new one would do
// billions of comparisons. No time is checked here; such a reader would show as a very slow test.
TEST_F(MachineIniTest, ManySectionsAreReadInOnePass) {
  std::string text = "[drives]\nC=fixed\n";
  for (int i = 0; i < 100000; ++i)
    text += "[s" + std::to_string(i) + "]\nk=" + std::to_string(i) + "\n";
  // The header differs from s99999 in case only, so this also checks that section names are merged
  // without regard to case. The k read earlier must survive beside the new key.
  text += "[S99999]\nlater=yes\n";  // a repeated section adds to the first
  std::string folder = WriteIni(machine_->folder() + "/many", text);
  std::string error;
  ASSERT_TRUE(w16::OpenMachine(folder, &error)) << error;
  EXPECT_EQ(w16::MachineSetting("s0", "k", ""), "0");
  EXPECT_EQ(w16::MachineSetting("s99999", "k", ""), "99999");
  EXPECT_EQ(w16::MachineSetting("s99999", "later", ""), "yes");
}

// A semicolon starts a comment at the start of a line or after a blank, but belongs to the value
// when it directly follows text. So PATH keeps C:\DOS;C:\WINDOWS and loses the blanks and the
// words after it. Section names, keys and drive kinds are read in any case.
TEST_F(MachineIniTest, SettingsCommentsAndPathSemicolons) {
  std::string folder = WriteIni(machine_->folder() + "/m2",
                                "; a machine\n[Drives]\nc = Fixed , disk\n[ENVIRONMENT]\n"
                                "PATH=C:\\DOS;C:\\WINDOWS   ; the search path\n[display]\nDepth=8\n");
  std::string error;
  ASSERT_TRUE(w16::OpenMachine(folder, &error)) << error;
  EXPECT_EQ(w16::MachineSetting("environment", "path", ""), "C:\\DOS;C:\\WINDOWS");
  // The third argument is the answer for a setting that is missing: Depth is in the file, so 24 is
  // not used, while size is not, so 800x600 comes back.
  EXPECT_EQ(w16::MachineSetting("DISPLAY", "DEPTH", "24"), "8");
  EXPECT_EQ(w16::MachineSetting("display", "size", "800x600"), "800x600");
  std::string host;
  // The word after the comma in "Fixed , disk" is the drive's folder, taken relative to the
  // machine's own. It has to exist before the path is asked for; FILE.TXT itself need not.
  fs::create_directories(folder + "/disk");
  ASSERT_EQ(w16::DosToHost("C:\\FILE.TXT", &host), 0u);
  EXPECT_EQ(host, fs::weakly_canonical(folder + "/disk").string() + "/FILE.TXT");
  // The file has no [windows] section, so this is the default.
  EXPECT_EQ(w16::WindowsDirectoryDos(), "C:\\WINDOWS");
}

TEST_F(MachineIniTest, EnvironmentNamesTheMachineOrTellsHowToMakeOne) {
  std::string saved = fs::current_path().string();
  const char* had = std::getenv("W16_MACHINE");
  // Copied, because the pointer from getenv may no longer be good after the setenv and unsetenv
  // calls below.
  std::string previous = had ? had : "";
  // Moves away from wherever the test was started, so that a machine lying there cannot be picked
  // up by chance.
  fs::current_path(machine_->folder() + "/drive_c");
  unsetenv("W16_MACHINE");
  std::string error;
  EXPECT_FALSE(w16::OpenMachineFromEnvironment(&error));
  EXPECT_NE(error.find("w16 init"), std::string::npos) << error;
  setenv("W16_MACHINE", machine_->folder().c_str(), 1);
  EXPECT_TRUE(w16::OpenMachineFromEnvironment(&error)) << error;
  EXPECT_EQ(w16::MachineFolder(), fs::weakly_canonical(machine_->folder()).string());
  fs::current_path(saved);
  // A variable that was not set is removed again rather than set to an empty text, which a later
  // test could tell apart.
  if (had) setenv("W16_MACHINE", previous.c_str(), 1);
  else unsetenv("W16_MACHINE");
}

// Drives are counted from 0 for A:. The text adds D, E and F to the drives the fixture already
// has: D (3) names a folder that does not exist and so has no root, and E (4), a CD-ROM, is
// reported as remote. B (1) and Y (24) are not listed, and 26 and -1 are outside the alphabet.
TEST_F(FilesTest, DriveTypes) {
  Open("[drives]\nD=fixed,nowhere\nE=cdrom,drive_c\nF=remote,drive_c\n");
  struct Case {
    int drive;
    UINT type;
  } cases[] = {
      {0, DRIVE_REMOVABLE}, {1, DRIVE_UNKNOWN}, {2, DRIVE_FIXED}, {3, DRIVE_NO_ROOT_DIR},
      {4, DRIVE_REMOTE},    {5, DRIVE_REMOTE},  {25, DRIVE_REMOTE}, {24, DRIVE_UNKNOWN},
      {26, DRIVE_UNKNOWN},  {-1, DRIVE_UNKNOWN},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i)
    EXPECT_EQ(GetDriveType(cases[i].drive), cases[i].type) << "row " << i;
}

// On success the result is the length without the closing zero, 10 for C:\WINDOWS. When the buffer
// is too small the result is the size needed with the zero, and nothing is written.
TEST_F(FilesTest, WindowsAndSystemDirectoriesFollowTheCopyOutRule) {
  char buffer[64];
  EXPECT_EQ(GetWindowsDirectory(buffer, sizeof buffer), 10u);
  EXPECT_STREQ(buffer, "C:\\WINDOWS");
  EXPECT_EQ(GetSystemDirectory(buffer, sizeof buffer), 17u);
  EXPECT_STREQ(buffer, "C:\\WINDOWS\\SYSTEM");
  std::strcpy(buffer, "untouched");
  // Ten bytes hold the letters but not the zero, the closest size that must still fail.
  EXPECT_EQ(GetWindowsDirectory(buffer, 10), 11u);  // needs 11 with the zero
  EXPECT_STREQ(buffer, "untouched");
  // A null buffer of size 0 is a way to ask for the size: 17 characters and the zero.
  EXPECT_EQ(GetSystemDirectory(nullptr, 0), 18u);
}

// A second process is needed to hold the lock, since it must be seen to go away with its holder.
// The child reports over the pipe once it has tried, so the parent never asks too early.
TEST_F(FilesTest, InstanceLockIsHeldUntilTheHolderEndsEvenByCrashing) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    char ok = w16::TakeInstanceLock("SETUP.EXE") ? 'y' : 'n';
    (void)!write(ready[1], &ok, 1);
    // Keeps the child, and with it the lock, alive until the parent kills it.
    pause();
    _exit(0);
  }
  close(ready[1]);  // a child that dies first ends the read below
  char ok = 0;
  ASSERT_EQ(read(ready[0], &ok, 1), 1) << "the child ended without taking the lock";
  EXPECT_EQ(ok, 'y');
  // The lock goes by program name: the name the child holds is refused, another one is free.
  EXPECT_FALSE(w16::TakeInstanceLock("SETUP.EXE"));
  EXPECT_TRUE(w16::TakeInstanceLock("OTHER.EXE"));
  kill(child, SIGKILL);  // a crash: nobody lets go of the lock by hand
  // Waiting makes sure the child has ended and its files are closed before the lock is asked for
  // again. Without it the next line would race with the kernel.
  waitpid(child, nullptr, 0);
  EXPECT_TRUE(w16::TakeInstanceLock("setup.exe"));
  close(ready[0]);
}

TEST_F(FilesTest, InstanceLockIsReleasedByTheReset) {
  ASSERT_TRUE(w16::TakeInstanceLock("SETUP"));
  std::string lockFile;
  // The lock is a file in the machine's folder with the program's name in its own, which is how
  // the test finds it without knowing the full name.
  for (const auto& entry : fs::directory_iterator(machine_->folder()))
    if (entry.path().filename().string().find("SETUP") != std::string::npos) lockFile = entry.path();
  ASSERT_FALSE(lockFile.empty());
  // A flock belongs to one opening of the file, so this second opening competes with the layer's
  // even though both are in the same process.
  int fd = open(lockFile.c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  // LOCK_NB makes the call fail at once; without it the test would wait for itself for ever.
  EXPECT_NE(flock(fd, LOCK_EX | LOCK_NB), 0);
  w16::ResetLayer();
  EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
  close(fd);
}

TEST_F(FilesTest, LoadedModulesFromTheListAndFromRunningPrograms) {
  // The list mixes an entry with .EXE and one without. Either form matches a question with or
  // without .EXE, in any case and with a folder in front, but VORA.DLL is another module and VOR,
  // a mere beginning, is none.
  Open("[modules]\nloaded=VORA.EXE, helper\n");
  struct Case {
    const char* name;
    bool loaded;
  } cases[] = {
      {"VORA.EXE", true}, {"vora", true},          {"Vora.Exe", true}, {"VORA.DLL", false},
      {"HELPER", true},   {"helper.exe", true},    {"VOR", false},     {"", false},
      {"C:\\ZUB25\\VORA.EXE", true},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i)
    EXPECT_EQ(w16::MachineModuleLoaded(cases[i].name), cases[i].loaded) << "row " << i;

  // A program running from inside a drive counts by its DOS file name; this
  // one lies outside the machine's folder, on Z: (the host's root), as any
  // host program does.
  std::string folder = (fs::temp_directory_path() / "zubprobe-XXXXXX").string();
  // mkdtemp writes the real name over the XXXXXX in place, so folder holds it afterwards.
  ASSERT_NE(mkdtemp(folder.data()), nullptr);
  std::string program = folder + "/ZUBPROBE.EXE";
  // A copy under a name of its own can be told from every other program on the host.
  fs::copy_file("/bin/sleep", program);
  Open("[modules]\nrunning=yes\n");
  // The file exists but does not run yet, so being on a drive is not enough.
  EXPECT_FALSE(w16::MachineModuleLoaded("ZUBPROBE"));
  // The pipe closes on exec, so the end of it says the program runs.
  int started[2];
  ASSERT_EQ(pipe2(started, O_CLOEXEC), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    execl(program.c_str(), "ZUBPROBE.EXE", "30", static_cast<char*>(nullptr));
    _exit(127);
  }
  // The parent's own writing end has to go too, or the read below would never see the end of the
  // pipe.
  close(started[1]);
  char byte;
  // The end also comes when exec fails and the child exits; the next check would then find no such
  // program.
  EXPECT_EQ(read(started[0], &byte, 1), 0);
  close(started[0]);
  EXPECT_TRUE(w16::MachineModuleLoaded("zubprobe.exe"));
  EXPECT_TRUE(w16::MachineModuleLoaded("ZUBPROBE"));
  // Or only those of the drives named: this one runs from Z:.
  Open("[modules]\nrunning=C\n");
  EXPECT_FALSE(w16::MachineModuleLoaded("ZUBPROBE"));
  Open("[modules]\nrunning=C,Z\n");
  EXPECT_TRUE(w16::MachineModuleLoaded("ZUBPROBE"));
  // A test machine does not see the host's programs unless it says so.
  Open("");
  EXPECT_FALSE(w16::MachineModuleLoaded("ZUBPROBE"));
  kill(child, SIGKILL);
  // The child is reaped before the last question, so it has left the process list and no longer
  // counts.
  waitpid(child, nullptr, 0);
  Open("[modules]\nrunning=yes\n");
  EXPECT_FALSE(w16::MachineModuleLoaded("ZUBPROBE"));
  fs::remove_all(folder);
}

}  // namespace
}  // namespace filetest
