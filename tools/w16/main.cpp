// main.cpp - the w16 tool: the machine tool for support staff, package
// authors and tests. Takes --machine DIR before the command (else
// W16_MACHINE, else ./machine.ini) and hands the rest to the command.
#include <cstdio>
#include <cstring>
#include <string>

#include "tool.h"
#include "w16/layer.h"

namespace {

// Reads the leading options, picks the command by name, opens the machine and runs the command,
// whose result becomes the exit status. The choice comes before the opening, so an unknown command
// is reported even where there is no machine. init and requests for help skip the opening.
const char kUsage[] =
    "usage: w16 [--machine DIR] COMMAND ...\n"
    "\n"
    "  init DIR [--free X=SIZE] [--depth N] [--size WxH] [--drive X=KIND[,FOLDER]]\n"
    "                         make a machine in DIR\n"
    "  path DOSPATH           the host path of a DOS path\n"
    "  path --dos HOSTPATH    the DOS path of a host path\n"
    "  dir DOSPATH            list a DOS directory (8.3 names, attributes, sizes, stamps)\n"
    "  free D:                the free-space record of a drive\n"
    "  profile get SECTION KEY [DEFAULT]\n"
    "  profile set SECTION KEY VALUE\n"
    "                         read or write WIN.INI of the machine\n"
    "\n"
    "The machine is --machine DIR, else W16_MACHINE, else the current directory.\n"
    "Each command takes --help.\n";

}  // namespace

int main(int argc, char** argv) {
  std::string machine;
  int index = 1;
  // Only options before the command are read here: "w16 --help dir" prints the general usage, "w16
  // dir --help" that of dir. If the machine is named twice, the last one counts.
  while (index < argc) {
    std::string arg = argv[index];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (arg == "--machine") {
      if (index + 1 >= argc) return w16tool::Fail("--machine needs a folder");
      machine = argv[index + 1];
      index += 2;
      continue;
    }
    // The prefix is 10 characters long, so "--machine=m1" leaves "m1". A shorter argument simply
    // compares unequal.
    if (arg.compare(0, 10, "--machine=") == 0) {
      machine = arg.substr(10);
      ++index;
      continue;
    }
    // Anything else ends the options, so an unknown option is taken as the command and refused
    // below.
    break;
  }
  if (index >= argc) {
    std::fputs("w16: no command (w16 --help for more)\n", stderr);
    // A missing command gives 2, where Fail gives 1.
    return 2;
  }
  std::string command = argv[index];
  w16tool::Args args(argv + index + 1, argv + argc);
  // init runs before any opening, since its machine does not exist yet; it gets its folder from
  // its own arguments and not from --machine.
  if (command == "init") return w16tool::InitCommand(args);
  int (*run)(const w16tool::Args&) = nullptr;
  if (command == "path") run = w16tool::PathCommand;
  else if (command == "dir") run = w16tool::DirCommand;
  else if (command == "free") run = w16tool::FreeCommand;
  else if (command == "profile") run = w16tool::ProfileCommand;
  else return w16tool::Fail("unknown command '" + command + "' (w16 --help lists them)");
  // Help must work without a machine, so the command runs unopened; each one tests for help before
  // it calls the layer.
  if (w16tool::WantsHelp(args)) return run(args);
  if (!w16tool::OpenTheMachine(machine)) return 1;
  return run(args);
}
