// program_reset.h - the program's modules back to their starting state, for
// tests and benchmarks that run its code in their own process.
#pragma once

namespace zubtest {

// Every module (SetupReset); AppInstance is the process's own instance, as WinMain receives it.
void ResetProgram();

}  // namespace zubtest
