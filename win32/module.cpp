// module.cpp - GetModuleHandle as the 16-bit platform answers it: its
// module table is shared by every task, so a program running in another
// process counts as loaded. Win32 looks only inside the calling process;
// the other processes are found by their executable's file name through a
// process snapshot.
#define W16_SHIM_SOURCE
#include <w16/windows.h>

#include <tlhelp32.h>

namespace {

// The last component of PATH.
LPCSTR LeafOf(LPCSTR path) {
  LPCSTR leaf = path;
  for (LPCSTR c = path; *c; ++c)
    if (*c == '\\' || *c == '/' || *c == ':') leaf = c + 1;
  return leaf;
}

// Whether the executable file EXE is the module NAME: the whole file name,
// or without its extension when NAME has none (a module name).
bool SameModule(LPCSTR exe, LPCSTR name) {
  if (lstrcmpiA(exe, name) == 0) return true;
  for (LPCSTR c = name; *c; ++c)
    if (*c == '.') return false;
  char base[MAX_PATH];
  lstrcpynA(base, exe, MAX_PATH);
  for (LPSTR c = base + lstrlenA(base); c > base; --c)
    if (*c == '.') {
      *c = 0;
      break;
    }
  return lstrcmpiA(base, name) == 0;
}

}  // namespace

// The module of this process when Win32 has it; else, for a program that
// another process runs, a handle that stands for that module: its process
// id in the high bits, never an address of this process and never NULL.
// The program only asks whether the module is loaded.
HMODULE WINAPI GetModuleHandle16(LPCSTR moduleName) {
  HMODULE own = GetModuleHandleA(moduleName);
  if (own != nullptr || moduleName == nullptr) return own;
  LPCSTR name = LeafOf(moduleName);
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return nullptr;
  PROCESSENTRY32 entry;
  entry.dwSize = sizeof entry;
  HMODULE found = nullptr;
  for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry)) {
    if (entry.th32ProcessID != GetCurrentProcessId() && SameModule(LeafOf(entry.szExeFile), name)) {
      found = reinterpret_cast<HMODULE>((static_cast<UINT_PTR>(entry.th32ProcessID) << 16) | 1);
      break;
    }
  }
  CloseHandle(snapshot);
  return found;
}
