// screens - writes a PNG of every screen the update program can show: the
// backdrop at depths 4, 8 and 24, each dialog over it, the progress dialog
// with its gauge at 0, 37, 50 (the split through the digits) and 100 %, and
// the message boxes with their texts. With --package, the frame's title and
// the dialogs' texts are a package's own, read by the program's own reader.
//
// A developer's tool, not shipped. It runs the program's own code (setup_core
// and its compiled resources) headless on a private temporary machine: the
// modeless dialogs are opened as the program opens them, the modal ones run
// through the program's runners with a scripted user who snaps the screen and
// closes them, and the boxes come from the program's prompts (the refusals
// and the fatal-error report from its run sequence itself, the memory and
// dialog-manager complaints from a real double free and a real failed
// procedure instance).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/confirm.h"
#include "app/globals.h"
#include "install/fileutil.h"
#include "mem/mem.h"
#include "package/package.h"
#include "ui/dialogs.h"
#include "ui/frame.h"
#include "ui/gauge.h"
#include "ui/prompt.h"
#include "w16/layer.h"

namespace fs = std::filesystem;

namespace {

const char kUsage[] =
    "usage: screens [--size WxH] [--depth N] [--package FILE] OUTDIR\n"
    "Writes a PNG of every screen of the update program into OUTDIR:\n"
    "  backdrop-4.png backdrop-8.png backdrop-24.png  the frame window alone\n"
    "  dialog-ID.png                                  each dialog over it\n"
    "  gauge-0.png gauge-37.png gauge-50.png gauge-100.png  the progress dialog's gauge\n"
    "  box-NAME.png                                   each message box\n"
    "Prints each file as it is written, then the count, on standard output.\n"
    "Options:\n"
    "  --size WxH   the screen (default 640x480)\n"
    "  --depth N    depth of the dialog and box pictures: 4, 8 or 24 (default 24)\n"
    "  --package FILE  the title and the texts of a package file (mkpkg build\n"
    "               --package-only) instead of the tool's samples\n";

const char kTitle[] = "Zubanet 2.5 Update";
const char kWelcome[] =
    "Welcome to the Zubanet 2.5 update.  This program brings your copy of Zubanet up to "
    "version 2.5 & keeps your settings and messages.";
const char kNotFound[] = "Zubanet for Windows, version 2.0 or later";

// The program's boxes whose texts live inside modules that show them in the
// middle of a longer operation; the tool shows the same texts through the
// same prompts.
const char kSpaceText[] =
    "There is not enough disk space to update Zubanet.  At least %lu free bytes are required "
    "for this update.\n\nTo make more disk space available, switch to the Windows File Manager "
    "to delete any unnecessary files on your hard disk.  Then, return to Setup and select "
    "'Try  Again'.\n\nSelecting 'Cancel' will exit Setup.";
const char kInvalidDirText[] =
    "You've entered a directory name that is not valid.\n\nPlease check your typing and try "
    "again.";
const char kNoRoomText[] =
    "There isn't enough room on the drive you specified to update Zubanet.\n\nPlease make more "
    "space available to continue.";
const char kSysFileText[] =
    "Setup needs to install a new version of a system file that is currently in use.\n\nPlease "
    "close any open applications, then select 'Retry' below to continue.";
const char kDbSpaceText[] =
    "There is not enough disk space to continue!\n\nPlease delete one or more files from drive "
    "%c: and then select Retry to continue.";

struct Options {
  std::string size = "640x480";
  int depth = 24;
  fs::path out;
  std::string package;  // host path of a package file; "" for the samples
};

// The texts that come from a package: the frame's title, the Welcome text and
// the description of the client that the not-found dialog names.
struct Texts {
  std::string title = kTitle;
  std::string welcome = kWelcome;
  std::string notFound = kNotFound;
};

[[noreturn]] void Fail(const std::string& why) {
  std::fprintf(stderr, "screens: %s\n", why.c_str());
  std::exit(1);
}

bool ParseSize(const std::string& text) {
  int w = 0, h = 0;
  char x = 0, rest = 0;
  return std::sscanf(text.c_str(), "%d%c%d%c", &w, &x, &h, &rest) == 3 && x == 'x' && w >= 320 &&
         h >= 200 && w <= 4096 && h <= 4096;
}

Options ParseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; i++) {
    std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      std::exit(0);
    } else if (arg == "--size" && i + 1 < argc) {
      options.size = argv[++i];
      if (!ParseSize(options.size)) Fail("--size wants WxH, at least 320x200: " + options.size);
    } else if (arg == "--depth" && i + 1 < argc) {
      std::string depth = argv[++i];
      if (depth != "4" && depth != "8" && depth != "24") Fail("--depth wants 4, 8 or 24: " + depth);
      options.depth = std::stoi(depth);
    } else if (arg == "--package" && i + 1 < argc) {
      options.package = argv[++i];
    } else if (!arg.empty() && arg[0] == '-') {
      Fail("unknown option " + arg + " (see --help)");
    } else if (options.out.empty()) {
      options.out = arg;
    } else {
      Fail("one output folder only (see --help)");
    }
  }
  if (options.out.empty()) Fail("no output folder given (see --help)");
  // The script's snap line takes the rest of its line as the file name.
  if (options.out.string().find('\n') != std::string::npos) Fail("output folder has a newline");
  return options;
}

// The private machine: one folder, rewritten for every depth.
class Machine {
 public:
  ~Machine() {
    if (!folder_.empty()) w16::RemoveMachine(folder_);
  }
  // Opens the machine (made at the first call) with a screen of DEPTH;
  // EXTRA goes into machine.ini.
  void Open(int depth, const std::string& size, const std::string& extra = "") {
    w16::CloseMachine();
    w16::MachineSpec spec;
    // Z: is the host's root, so that a package file given by its host path
    // has a DOS name.
    spec.drives = {w16::MachineDriveSpec(), {'Z', "remote", "/", "", ""}};
    spec.running = "no";
    spec.depth = depth;
    spec.size = size;
    spec.extraIni = extra;
    std::string error;
    bool made = folder_.empty() ? w16::MakeTemporaryMachine("zubscreens", spec, &folder_, &error)
                                : w16::MakeMachine(folder_, spec, &error);
    if (!made) Fail("cannot make the machine: " + error);
    w16::ResetLayer();
    ResetProgram();
  }
  static void ResetProgram() {
    SetupReset();
    AppInstance = w16::ProgramInstance();
  }

 private:
  std::string folder_;
};

class Shots {
 public:
  explicit Shots(fs::path out) : out_(std::move(out)) {}

  std::string Path(const std::string& name) const { return (out_ / (name + ".png")).string(); }

  // The screen as it is now.
  void Snap(const std::string& name) {
    std::string error;
    if (!w16::SaveScreenPng(Path(name), &error)) Fail(error);
    Done(name);
  }
  // A scripted user who snaps the next modal screen and then does ANSWER;
  // with BOX, that screen must be the message box showing that text.
  void SnapNext(const std::string& name, const std::string& answer, const char* box = nullptr) {
    std::string error;
    std::string expect = box != nullptr ? std::string("expect box \"") + box + "\"\n" : "";
    if (!w16::LoadScript(expect + "snap " + Path(name) + "\n" + answer + "\n", &error)) Fail(error);
    pending_ = name;
  }
  // After the modal screen: the snap must have been taken.
  void Check() {
    if (!fs::exists(Path(pending_))) Fail("the screen for " + pending_ + " never came up");
    Done(pending_);
    pending_.clear();
  }
  size_t Count() const { return written_.size(); }

 private:
  void Done(const std::string& name) {
    written_.push_back(name);
    std::printf("%s\n", Path(name).c_str());
  }
  fs::path out_;
  std::string pending_;
  std::vector<std::string> written_;
};

BOOL CALLBACK ShownDialogProc(HWND, UINT message, WPARAM, LPARAM) {
  return message == WM_INITDIALOG;
}

// The package's title and texts, read as the program reads them (-X).
Texts PackageTexts(Machine& machine, const Options& options) {
  Texts texts;
  if (options.package.empty()) return texts;
  machine.Open(options.depth, options.size);
  std::string dos;
  std::error_code error;
  fs::path host = fs::absolute(options.package, error);
  if (error || !fs::is_regular_file(host, error))
    Fail(options.package + ": not a file");
  if (!w16::HostToDos(host.string(), &dos) || dos.size() >= sizeof PackagePath)
    Fail(options.package + ": has no DOS name the program could open");
  lstrcpy(PackagePath, dos.c_str());
  if (!PkgOpen() || !PkgReadHeader()) {
    PkgClose();
    Fail(options.package + ": not a package file for setup -X (fatal error " +
         std::to_string(FatalError) + "); mkpkg build --package-only writes one");
  }
  PkgClose();
  texts.title = PackageTitle;
  texts.welcome = WelcomeText;
  texts.notFound = NotFoundText;
  return texts;
}

void UpFrame(const Texts& texts) {
  if (!CreateFrameWindow(texts.title.c_str())) Fail("the frame window failed, fatal error " +
                                       std::to_string(FatalError));
  PumpMessages();
}

void Backdrops(Machine& machine, Shots& shots, const Options& options, const Texts& texts) {
  for (int depth : {4, 8, 24}) {
    machine.Open(depth, options.size);
    UpFrame(texts);
    shots.Snap("backdrop-" + std::to_string(depth));
    DestroyFrameWindow();
  }
}

HWND Modeless(WORD id) {
  HWND dialog = OpenModeless(id, ShownDialogProc);
  if (!dialog) Fail("dialog " + std::to_string(id) + " did not open");
  return dialog;
}

void SetGauge(HWND dialog, DWORD range, DWORD position) {
  SendDlgItemMessage(dialog, IDC_GAUGE, GM_SETRANGE, 0, (LPARAM)range);
  SendDlgItemMessage(dialog, IDC_GAUGE, GM_SETPOS, 0, (LPARAM)position);
  PumpMessages();
}

void Dialogs(Machine& machine, Shots& shots, const Options& options, const Texts& texts) {
  machine.Open(options.depth, options.size);
  UpFrame(texts);

  HWND progress = Modeless(DLG_PROGRESS);
  SetDlgItemText(progress, IDC_TEXT, "VORA.EXE");
  SetGauge(progress, 1000, 370);
  shots.Snap("dialog-200");
  const DWORD bytes = 1843200;  // a 1.8 MB install counted in bytes
  for (int percent : {0, 37, 50, 100}) {
    SetGauge(progress, bytes, (DWORD)((uint64_t)bytes * percent / 100));
    shots.Snap("gauge-" + std::to_string(percent));
  }
  CloseModeless(DLG_PROGRESS);

  HWND search = Modeless(DLG_SEARCH);
  SetDlgItemText(search, IDC_DIR, "C:\\WINDOWS\\SYSTEM");
  PumpMessages();
  shots.Snap("dialog-202");
  CloseModeless(DLG_SEARCH);

  HWND merge = Modeless(DLG_MERGE);
  SetGauge(merge, 480, 300);
  shots.Snap("dialog-210");
  CloseModeless(DLG_MERGE);

  // The modal ones through the program's runners; the system menu's Close
  // ends each of them.
  struct Modal {
    WORD id;
    const char* text;
    const char* dir;  // null: RunDialog
  } modals[] = {
      {DLG_WELCOME, texts.welcome.c_str(), nullptr},
      {DLG_CONFIRM_EXIT, nullptr, nullptr},
      {DLG_REVIEW, nullptr, "C:\\ZUB25"},
      {DLG_STOPPED, nullptr, nullptr},
      {DLG_DONE, nullptr, nullptr},
      {DLG_NOT_FOUND, texts.notFound.c_str(), "C:\\"},
  };
  for (const Modal& modal : modals) {
    shots.SnapNext("dialog-" + std::to_string(modal.id), "close");
    char dir[PATH_SIZE] = "";
    int result;
    if (modal.dir) {
      lstrcpy(dir, modal.dir);
      result = RunDirDialog(modal.id, dir, modal.text);
    } else {
      result = RunDialog(modal.id, modal.text);
    }
    if (result != CMD_CANCEL) Fail("dialog " + std::to_string(modal.id) + " ended with " +
                                   std::to_string(result));
    shots.Check();
  }
  DestroyFrameWindow();
}

void Boxes(Machine& machine, Shots& shots, const Options& options, const Texts& texts) {
  // The refusals and the fatal-error report, from the run sequence itself:
  // before the frame window exists and after it is gone, so over no owner.
  machine.Open(options.depth, options.size);
  shots.SnapNext("box-running", "key Enter");
  SetupRun(w16::ProgramInstance(), w16::ProgramInstance(), "");
  shots.Check();

  machine.Open(options.depth, options.size, "[modules]\nloaded=VORA.EXE\n");
  shots.SnapNext("box-client-running", "key Enter");
  SetupRun(w16::ProgramInstance(), nullptr, "");
  shots.Check();

  machine.Open(options.depth, options.size);
  shots.SnapNext("box-fatal", "key Enter");
  SetupRun(w16::ProgramInstance(), nullptr, "-X C:\\NOSUCH.ZUB");
  shots.Check();

  // The rest over the frame window, as the program shows them.
  machine.Open(options.depth, options.size);
  UpFrame(texts);
  struct Box {
    const char* name;
    void (*show)();
  } boxes[] = {
      {"box-memory", [] { AskMemoryRetry(); }},
      {"box-retry-disk", [] { AskDiskRetry(); }},
      {"box-space", [] { AskRetry(kSpaceText, (DWORD)1843200); }},
      {"box-invalid-dir", [] { ShowError(kInvalidDirText); }},
      {"box-no-room", [] { ShowError(kNoRoomText); }},
      {"box-sysfile-in-use", [] { AskRetry(kSysFileText); }},
      {"box-db-space", [] { AskRetry(kDbSpaceText, 'C'); }},
      {"box-no-such-dialog", [] { CloseModeless(DLG_SEARCH); }},
      {"box-no-template", [] { OpenModeless(203, ShownDialogProc); }},
  };
  for (const Box& box : boxes) {
    shots.SnapNext(box.name, "key Escape");
    box.show();
    shots.Check();
  }

  // A small block given back twice: the pool finds it free already.
  LPVOID block = MemAlloc(16);
  MemFree(block);
  shots.SnapNext("box-double-free", "key Escape", "Small block already free");
  MemFree(block);
  shots.Check();

  // No procedure instance for a modeless dialog: MakeProcInstance is the
  // first allocation that OpenModeless makes.
  std::string error;
  if (!w16::SetFaultPlan("alloc:1", &error)) Fail(error);
  shots.SnapNext("box-no-mpi", "key Escape", "Failed MPI for dialog 202");
  if (OpenModeless(DLG_SEARCH, ShownDialogProc)) Fail("dialog 202 opened without its instance");
  w16::SetFaultPlan("", &error);
  shots.Check();

  for (int i = 0; i < 4; i++) Modeless(DLG_PROGRESS);
  shots.SnapNext("box-too-many", "key Escape");
  OpenModeless(DLG_PROGRESS, ShownDialogProc);
  shots.Check();
  DestroyFrameWindow();
}

}  // namespace

int main(int argc, char** argv) {
  Options options = ParseOptions(argc, argv);
  std::error_code error;
  fs::create_directories(options.out, error);
  if (error || !fs::is_directory(options.out))
    Fail("cannot make the output folder " + options.out.string());
  // Our own screen and our own scripted user, whatever the caller's setting.
  setenv("W16_DISPLAY", "headless", 1);
  unsetenv("W16_SCRIPT");
  unsetenv("W16_SNAPSHOTS");
  unsetenv("W16_FAULTS");

  Machine machine;
  Shots shots(options.out);
  Texts texts = PackageTexts(machine, options);
  Backdrops(machine, shots, options, texts);
  Dialogs(machine, shots, options, texts);
  Boxes(machine, shots, options, texts);
  w16::ResetLayer();
  std::printf("screens: %zu pictures in %s\n", shots.Count(), options.out.c_str());
  return 0;
}
