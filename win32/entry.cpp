// entry.cpp - the process entry of the Win32 build: WinMain, which hands
// over to the program's own (ProgramWinMain) as the 16-bit loader did.
//
// Win32 always passes a null previous instance; the 16-bit loader passed
// the handle of an instance of the same module still running, and the
// program refuses to run twice on it. A named mutex per module stands for
// the shared module table: held for the life of the process, it tells the
// next instance that this one runs. The scripted user starts before the
// program and reports what it left unused after it.
#define W16_SHIM_SOURCE
#include <w16/windows.h>

#include "script.h"

namespace {

// "w16-instance-" and the program's file name without its directory, upper
// case, as the module name of the 16-bit platform is.
void InstanceName(LPSTR name, int size) {
  char file[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, file, MAX_PATH);
  LPCSTR leaf = file;
  for (LPCSTR c = file; *c; ++c)
    if (*c == '\\' || *c == '/') leaf = c + 1;
  lstrcpynA(name, "w16-instance-", size);
  int used = lstrlenA(name);
  lstrcpynA(name + used, leaf, size - used);
  CharUpperA(name);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int show) {
  char name[MAX_PATH + 16];
  InstanceName(name, sizeof name);
  HANDLE lock = CreateMutexA(nullptr, FALSE, name);
  // The previous instance's own handle belongs to another process; what
  // the program asks is only whether there is one.
  HINSTANCE previous = lock != nullptr && GetLastError() == ERROR_ALREADY_EXISTS ? instance : nullptr;
  win32shim::ScriptStart();
  int result = ProgramWinMain(instance, previous, commandLine, show);
  win32shim::ScriptFinish();
  if (lock != nullptr) CloseHandle(lock);
  return result;
}
