// program_reset.cpp - ResetProgram of program_reset.h.
#include "program_reset.h"

#include "app/app.h"
#include "app/globals.h"
#include "w16/layer.h"

namespace zubtest {

void ResetProgram() {
  SetupReset();
  AppInstance = w16::ProgramInstance();
}

}  // namespace zubtest
