// fuzz_common.h - what the fuzz targets of the program's readers share: one
// temporary machine for the whole process, the reset that puts the layer and
// the program's modules back as a new run has them, and the check that
// stops the fuzzer with a line saying which property broke.
//
// Rests on the TempMachine of the test support and on the modules' own
// reset procedures.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/app.h"
#include "app/globals.h"
#include "idb/idb.h"
#include "log/log.h"
#include "mem/mem.h"
#include "package/package.h"
#include "temp_machine.h"
#include "w16/layer.h"

namespace fuzzing {

// The machine stays for the life of the process: making one per input would
// cost more than the input itself.
inline zubtest::TempMachine& Machine() {
  static zubtest::TempMachine machine;
  return machine;
}

// Every block, file, library and window of the previous input goes away, and
// each module of the program starts from zero. A box that would wait for a
// person (the disk-full and memory prompts) is answered Cancel.
inline void ResetProgram() {
  Machine();
  MemReleaseAll();
  w16::ResetLayer();
  SetupReset();
  w16::SetMessageBoxHook([](HWND, const char*, const char*, UINT) { return IDCANCEL; });
}

// A broken property: one line on standard error, then the fuzzer's crash
// report with the input that caused it.
[[noreturn]] inline void Broken(const std::string& what) {
  std::fprintf(stderr, "broken: %s\n", what.c_str());
  std::abort();
}

inline void Check(bool holds, const char* what) {
  if (!holds) Broken(what);
}

}  // namespace fuzzing
