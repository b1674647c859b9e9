// module.cpp - KERNEL modules and instances: GetModuleHandle,
// GetModuleFileName, MakeProcInstance, FreeProcInstance.
//
// The program is one module whose instance handle is kProgramInstance; its
// module name is its file name without the extension. Besides the program
// and the libraries it loaded (library.cpp), the machine counts modules as
// loaded ([modules] in machine.ini, and programs really running from its
// drives), which is how a running client is seen. Procedure instances need
// no thunk here: a procedure is called with the program's data as it is.
#include <filesystem>
#include <string>
#include <vector>

#include "kernel/module.h"
#include "w16/layer.h"

namespace w16 {
namespace {

// The other modules GetModuleHandle has reported, so that each keeps one
// handle: index i is kFirstForeignModule + 8 * i. Module names (no
// extension), in upper case.
struct ModuleState {
  std::vector<std::string> foreignNames;
};

ModuleState& State() {
  static ModuleState state;
  return state;
}

void ResetModules() { State() = ModuleState{}; }

ResetHook resetModules(ResetModules);

std::string Upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

std::string ProgramHostPath() {
  std::error_code error;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string() : self.string();
}

// One module has one handle whether it is asked for as "VORA" or "VORA.EXE".
HMODULE ForeignModule(const std::string& fileOrModuleName) {
  std::string name = fileOrModuleName.substr(0, fileOrModuleName.find('.'));
  std::vector<std::string>& names = State().foreignNames;
  size_t index = 0;
  while (index < names.size() && names[index] != name) ++index;
  if (index == names.size()) names.push_back(name);
  return reinterpret_cast<HMODULE>(kFirstForeignModule + 8 * index);
}

// Copies TEXT into a buffer of SIZE bytes, cut to fit; gives the count
// copied without the zero.
int CopyOut(const std::string& text, LPSTR buffer, int size) {
  if (buffer == nullptr || size <= 0) return 0;
  size_t count = text.size() < static_cast<size_t>(size) ? text.size() : static_cast<size_t>(size - 1);
  text.copy(buffer, count);
  buffer[count] = '\0';
  return static_cast<int>(count);
}

}  // namespace

std::string ProgramModuleName() {
  static const std::string name = [] {
    std::string stem = std::filesystem::path(ProgramHostPath()).stem().string();
    return Upper(stem.empty() ? std::string("PROGRAM") : stem);
  }();
  return name;
}

bool ProgramFileDos(std::string* dosPath) {
  std::string host = ProgramHostPath();
  return !host.empty() && HostToDos(host, dosPath);
}

HINSTANCE ProgramInstance() { return reinterpret_cast<HINSTANCE>(kProgramInstance); }

}  // namespace w16

// GetModuleHandle: the module of that name, else NULL. The name may be a
// module name ("VORA") or a file name ("VORA.EXE", "CTL3D.DLL"), with a
// directory in front or not, in any case. The program answers to its module
// name, with ".EXE" or without, and to its own file name; a library to its
// file name with or without the extension; every other name is asked of the
// machine, which knows the [modules] list and the programs running from its
// drives.
extern "C" HMODULE WINAPI GetModuleHandle(LPCSTR lpszModuleName) {
  using namespace w16;
  HMODULE result = nullptr;
  if (lpszModuleName != nullptr && *lpszModuleName != '\0') {
    std::string full = lpszModuleName;
    size_t cut = full.find_last_of("\\/:");
    std::string name = Upper(cut == std::string::npos ? full : full.substr(cut + 1));
    std::string module = ProgramModuleName();
    std::string file = Upper(std::filesystem::path(ProgramHostPath()).filename().string());
    if (name == module || name == module + ".EXE" || name == file) {
      result = ProgramInstance();
    } else if ((result = FindLoadedLibrary(name)) != nullptr) {
      // found among the libraries
    } else if (MachineModuleLoaded(name)) {
      result = ForeignModule(name);
    }
  }
  W16_TRACE("module", "GetModuleHandle(\"%s\") = 0x%04lx", lpszModuleName ? lpszModuleName : "(null)",
            static_cast<unsigned long>(reinterpret_cast<uintptr_t>(result)));
  return result;
}

// GetModuleFileName: the DOS name of the program (for its instance, or
// NULL) or of a loaded library, cut to cbFileName - 1 characters and the
// zero; the result is the count copied. 0 for any other handle, for a
// buffer of no size, and when no drive of the machine holds the program.
extern "C" int WINAPI GetModuleFileName(HINSTANCE hinst, LPSTR lpszFileName, int cbFileName) {
  using namespace w16;
  std::string path;
  bool known = (hinst == nullptr || hinst == ProgramInstance()) ? ProgramFileDos(&path)
                                                                 : LoadedLibraryFile(hinst, &path);
  int result = known ? CopyOut(path, lpszFileName, cbFileName) : 0;
  W16_TRACE("module", "GetModuleFileName(0x%04lx, %d) = %d \"%s\"",
            static_cast<unsigned long>(reinterpret_cast<uintptr_t>(hinst)), cbFileName, result,
            result > 0 ? lpszFileName : "");
  return result;
}

// MakeProcInstance: the platform allocates a thunk that loads the
// instance's data segment and can fail for lack of memory; we need no
// thunk and give the procedure itself, but a Fault::Alloc hit fails it with
// NULL so that the program's failure path can be run.
extern "C" FARPROC WINAPI MakeProcInstance(FARPROC lpProc, HINSTANCE hinst) {
  FARPROC result = w16::FaultHits(w16::Fault::Alloc) ? nullptr : lpProc;
  W16_TRACE("module", "MakeProcInstance(%p) = %p", reinterpret_cast<void*>(lpProc),
            reinterpret_cast<void*>(result));
  return result;
}

// FreeProcInstance: there is no thunk to free.
extern "C" void WINAPI FreeProcInstance(FARPROC lpProc) {
  W16_TRACE("module", "FreeProcInstance(%p)", reinterpret_cast<void*>(lpProc));
}
