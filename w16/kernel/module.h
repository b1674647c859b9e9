// module.h - what the KERNEL module calls share inside the layer: the
// program's own module and the table of loaded libraries.
//
// module.cpp keeps the program's module (its instance handle, module name
// and file), library.cpp the libraries that LoadLibrary opened.
#pragma once

#include <string>

#include "w16/windows.h"

namespace w16 {

// Handle numbers of the module calls. Every handle is at least 32, so that
// it is never taken for one of LoadLibrary's error numbers, and fits 16 bits.
constexpr uintptr_t kProgramInstance = 0x4000;   // the program's instance and module
constexpr uintptr_t kPreviousInstance = 0x4008;  // hPrevInstance when another instance runs
constexpr uintptr_t kFirstLibrary = 0x4010;      // libraries: kFirstLibrary + 8 * slot
constexpr uintptr_t kFirstForeignModule = 0x6000;  // other modules the machine counts as loaded

// The program's module name: its file name without the extension, in upper
// case ("SETUP"), as the module name of its executable header would be.
std::string ProgramModuleName();

// The DOS name of the running program's file; false when no drive of the
// machine holds it.
bool ProgramFileDos(std::string* dosPath);

// The library loaded under NAME: its file name with or without extension,
// without regard to case ("UNZIP.DLL" or "unzip"). Null when none is.
HINSTANCE FindLoadedLibrary(const std::string& name);

// The DOS file name of a loaded library; false when HINST is none.
bool LoadedLibraryFile(HINSTANCE hinst, std::string* dosPath);

}  // namespace w16
