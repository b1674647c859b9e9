// fatal.cpp - FatalAppExit: the end of a program that cannot go on.
//
// The platform shows the text in a system-modal box captioned "Application
// Error" and ends the task at once, without the program's own teardown. We
// show the same box through MessageBox (so the scripted user, the test hook
// and the transcript see it like any other), write one line on standard
// error, flush every host stream the layer writes (the transcript among
// them) and end the process with kFatalAppExitStatus, running no exit
// handlers and no destructors.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "kernel/module.h"
#include "w16/layer.h"

namespace {

// The exit status of a program ended by FatalAppExit.
constexpr int kFatalAppExitStatus = 3;

}  // namespace

// FatalAppExit: fuAction must be 0 on the platform, and its meaning
// otherwise is reserved; we ignore it. A null text shows an empty box.
extern "C" void WINAPI FatalAppExit(UINT fuAction, LPCSTR lpszMessageText) {
  std::string text = lpszMessageText != nullptr ? lpszMessageText : "";
  W16_TRACE("module", "FatalAppExit(%u, \"%s\")", fuAction, text.c_str());
  MessageBox(nullptr, text.c_str(), "Application Error", MB_SYSTEMMODAL | MB_OK | MB_ICONSTOP);
  std::string line = text;
  for (char& c : line)
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  std::fprintf(stderr, "%s: application error: %s\n", w16::ProgramModuleName().c_str(), line.c_str());
  std::fflush(nullptr);
  _exit(kFatalAppExitStatus);
}
