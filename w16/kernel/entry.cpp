// entry.cpp - the process entry of a program built on the layer: main(),
// which hands over to the program's WinMain as the platform's loader does.
//
// It opens the machine (W16_MACHINE or the current directory), tells
// OpenFile where the program lives, takes the previous-instance lock in the
// machine folder, and passes the command line the way the platform does:
// the text after the program's name, the arguments joined with single
// spaces and otherwise unchanged (a tab inside an argument stays a tab).
// The platform's loader gives at most 126 characters of command line; we
// pass it whole and leave long lines to the program. After WinMain the
// layer is reset, which closes files, windows, the display and the
// transcript, and WinMain's result becomes the exit status.
#include <cstdio>
#include <string>

#include "kernel/module.h"
#include "w16/layer.h"

namespace {

// Exit status when there is no machine to run on.
constexpr int kNoMachine = 2;

std::string CommandLine(int argc, char** argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line += ' ';
    line += argv[i];
  }
  return line;
}

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  if (!w16::OpenMachineFromEnvironment(&error)) {
    std::fprintf(stderr, "%s: %s\n", argc > 0 ? argv[0] : "w16", error.c_str());
    return kNoMachine;
  }
  std::string programFile;
  if (w16::ProgramFileDos(&programFile)) {
    size_t cut = programFile.find_last_of('\\');
    std::string directory = programFile.substr(0, cut == std::string::npos ? 0 : cut);
    if (directory.size() == 2 && directory[1] == ':') directory += '\\';
    w16::SetProgramDirectoryDos(directory);
  }
  HINSTANCE previous = w16::TakeInstanceLock(w16::ProgramModuleName())
                           ? nullptr
                           : reinterpret_cast<HINSTANCE>(w16::kPreviousInstance);
  std::string commandLine = CommandLine(argc, argv);
  W16_TRACE("module", "WinMain(0x%04lx, 0x%04lx, \"%s\")",
            static_cast<unsigned long>(w16::kProgramInstance),
            static_cast<unsigned long>(reinterpret_cast<uintptr_t>(previous)), commandLine.c_str());
  int result = WinMain(w16::ProgramInstance(), previous, &commandLine[0], SW_SHOWNORMAL);
  W16_TRACE("module", "WinMain returned %d", result);
  w16::ResetLayer();
  w16::CloseMachine();
  return result;
}
