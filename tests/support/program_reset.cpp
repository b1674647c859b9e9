// program_reset.cpp - ResetProgram of program_reset.h.
#include "program_reset.h"

#include "app/app.h"
#include "app/globals.h"
#include "install/install.h"
#include "log/log.h"
#include "mem/mem.h"
#include "package/package.h"
#include "ui/dialogs.h"
#include "ui/frame.h"
#include "w16/layer.h"

namespace zubtest {

void ResetProgram() {
  MemReset();
  LogReset();
  PkgReset();
  DialogsReset();
  FrameReset();
  AppReset();
  InstallReset();
  AppInstance = w16::ProgramInstance();
}

}  // namespace zubtest
