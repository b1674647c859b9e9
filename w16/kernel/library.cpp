// library.cpp - KERNEL libraries: LoadLibrary, GetProcAddress, FreeLibrary.
//
// A library is a host shared object built against the layer (unzip.dll is
// one): its KERNEL calls resolve in the running program, which exports the
// layer. The file is found the platform's way (a DOS path as given, a bare
// name along the OpenFile search order, ".DLL" added to a name without an
// extension) and read through the layer's host table into an anonymous
// memory file, which the dynamic loader then opens. So every LoadLibrary
// after the last FreeLibrary loads the file as it is now on the disk (never
// an image the loader kept), and rewriting the file while it is loaded
// cannot touch the running code.
//
// Left out: exports by ordinal (GetProcAddress gives NULL for them), and the
// platform's sharing of one module between two files of the same module
// name; a library is known by its file.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "base/hostio.h"
#include "kernel/module.h"
#include "w16/layer.h"

namespace w16 {
namespace {

// LoadLibrary's error numbers (results below 32).
constexpr uintptr_t kFileNotFound = 2;
constexpr uintptr_t kPathNotFound = 3;
constexpr uintptr_t kOutOfMemory = 8;
constexpr uintptr_t kInvalidExe = 11;

struct Library {
  void* object = nullptr;  // dlopen handle; null when the slot is free
  int memory = -1;         // the memory file it was loaded from, open while loaded
  unsigned uses = 0;       // LoadLibrary calls not yet matched by FreeLibrary; > 0 in use
  std::string hostPath;    // the file it was loaded from, as mapped
  std::string dosPath;     // its DOS name, in upper case
  std::string fileName;    // the last component of dosPath ("UNZIP.DLL")
};

// The loaded libraries; index i is handle kFirstLibrary + 8 * i.
struct LibraryTable {
  std::vector<Library> slots;
};

LibraryTable& Table() {
  static LibraryTable table;
  return table;
}

HINSTANCE HandleOf(size_t slot) { return reinterpret_cast<HINSTANCE>(kFirstLibrary + 8 * slot); }

Library* LibraryOf(HINSTANCE hinst) {
  uintptr_t value = reinterpret_cast<uintptr_t>(hinst);
  if (value < kFirstLibrary || (value - kFirstLibrary) % 8 != 0) return nullptr;
  size_t slot = (value - kFirstLibrary) / 8;
  LibraryTable& table = Table();
  if (slot >= table.slots.size() || table.slots[slot].object == nullptr) return nullptr;
  return &table.slots[slot];
}

std::string Upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// The last component of a DOS path.
std::string FilePart(const std::string& path) {
  size_t cut = path.find_last_of("\\/:");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

// Finds the file a LoadLibrary name means. Gives 0 and both names, or the
// platform's error number.
uintptr_t Locate(const char* name, std::string* hostPath, std::string* dosPath) {
  std::string wanted = name;
  std::string file = FilePart(wanted);
  if (file.empty()) return kFileNotFound;
  if (file.find('.') == std::string::npos) wanted += ".DLL";
  bool bare = FilePart(wanted) == wanted;
  if (bare) {
    OFSTRUCT found;
    std::memset(&found, 0, sizeof found);
    if (OpenFile(wanted.c_str(), &found, OF_EXIST) == HFILE_ERROR) return kFileNotFound;
    wanted = found.szPathName;
  }
  unsigned dosError = DosToHost(wanted, hostPath);
  if (dosError == ERROR_PATH_NOT_FOUND || dosError == ERROR_INVALID_DRIVE) return kPathNotFound;
  if (dosError != 0) return kFileNotFound;
  struct stat st;
  if (Host().stat(hostPath->c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return kFileNotFound;
  if (!HostToDos(*hostPath, dosPath)) *dosPath = Upper(wanted);
  return 0;
}

// Reads the file into an anonymous memory file. Gives its descriptor, or -1
// with the error number in *error.
int CopyToMemory(const std::string& hostPath, uintptr_t* error) {
  int in = Host().open(hostPath.c_str(), O_RDONLY, 0);
  if (in < 0) {
    *error = kFileNotFound;
    return -1;
  }
  int out = memfd_create("w16-library", MFD_CLOEXEC);
  if (out < 0) {
    Host().close(in);
    *error = kOutOfMemory;
    return -1;
  }
  char buffer[65536];
  off_t at = 0;
  bool isElf = false;
  for (;;) {
    ssize_t n = Host().pread(in, buffer, sizeof buffer, at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *error = kFileNotFound;
      break;
    }
    if (n == 0) break;
    if (at == 0) isElf = n >= 4 && std::memcmp(buffer, "\x7f" "ELF", 4) == 0;
    if (!isElf) {
      *error = kInvalidExe;
      break;
    }
    if (write(out, buffer, static_cast<size_t>(n)) != n) {
      *error = kOutOfMemory;
      break;
    }
    at += n;
  }
  Host().close(in);
  if (at == 0 && *error == 0) *error = kInvalidExe;  // an empty file
  if (*error != 0) {
    close(out);
    return -1;
  }
  return out;
}

// The loader knows an object by the name it was opened under
// ("/proc/self/fd/N") before it looks at the file, so the memory file stays
// open while its library is loaded: no other library can then be given the
// same descriptor number, and with it the object loaded first.
void Unload(Library* library) {
  dlclose(library->object);
  close(library->memory);
  *library = Library{};
}

void ResetLibraries() {
  LibraryTable& table = Table();
  for (Library& library : table.slots)
    if (library.object != nullptr) Unload(&library);
  table = LibraryTable{};
}

ResetHook resetLibraries(ResetLibraries);

}  // namespace

HINSTANCE FindLoadedLibrary(const std::string& name) {
  std::string wanted = Upper(FilePart(name));
  LibraryTable& table = Table();
  for (size_t slot = 0; slot < table.slots.size(); ++slot) {
    const Library& library = table.slots[slot];
    if (library.object == nullptr) continue;
    std::string stem = library.fileName.substr(0, library.fileName.find('.'));
    if (wanted == library.fileName || wanted == stem) return HandleOf(slot);
  }
  return nullptr;
}

bool LoadedLibraryFile(HINSTANCE hinst, std::string* dosPath) {
  Library* library = LibraryOf(hinst);
  if (library == nullptr) return false;
  *dosPath = library->dosPath;
  return true;
}

}  // namespace w16

// LoadLibrary: a handle of 32 or more, or the platform's error number:
// 2 the file is not there (also an empty name, and a Fault::Load hit),
// 3 a directory on the way or the drive is not there, 8 no memory,
// 11 the file is not a library that loads here (not a shared object, built
// for another machine, or it needs a call the program does not export).
// A library already loaded from the same file is counted once more and
// keeps its handle.
extern "C" HINSTANCE WINAPI LoadLibrary(LPCSTR lpszLibFileName) {
  using namespace w16;
  uintptr_t result = 0;
  std::string hostPath, dosPath, reason;
  if (lpszLibFileName == nullptr || FaultHits(Fault::Load)) {
    result = kFileNotFound;
  } else {
    result = Locate(lpszLibFileName, &hostPath, &dosPath);
  }
  LibraryTable& table = Table();
  if (result == 0) {
    for (size_t slot = 0; slot < table.slots.size() && result == 0; ++slot) {
      Library& library = table.slots[slot];
      if (library.object != nullptr && library.hostPath == hostPath) {
        ++library.uses;
        result = reinterpret_cast<uintptr_t>(HandleOf(slot));
      }
    }
  }
  if (result == 0) {
    int memory = CopyToMemory(hostPath, &result);
    if (memory >= 0) {
      std::string fdPath = "/proc/self/fd/" + std::to_string(memory);
      void* object = dlopen(fdPath.c_str(), RTLD_NOW | RTLD_LOCAL);
      if (object == nullptr) {
        close(memory);
        const char* text = dlerror();
        reason = text != nullptr ? text : "";
        result = reason.find("cannot allocate memory") != std::string::npos ? kOutOfMemory
                                                                             : kInvalidExe;
      } else {
        size_t slot = 0;
        while (slot < table.slots.size() && table.slots[slot].object != nullptr) ++slot;
        if (slot == table.slots.size()) table.slots.emplace_back();
        Library& library = table.slots[slot];
        library.object = object;
        library.memory = memory;
        library.uses = 1;
        library.hostPath = hostPath;
        library.dosPath = dosPath;
        library.fileName = FilePart(dosPath);
        result = reinterpret_cast<uintptr_t>(HandleOf(slot));
      }
    }
  }
  W16_TRACE("module", "LoadLibrary(\"%s\") = 0x%04lx%s%s", lpszLibFileName ? lpszLibFileName : "(null)",
            static_cast<unsigned long>(result), reason.empty() ? "" : " ", reason.c_str());
  return reinterpret_cast<HINSTANCE>(result);
}

// FreeLibrary: counts one use down and unloads the library at 0. A handle
// that names no library (an error number, a freed handle) changes nothing.
extern "C" void WINAPI FreeLibrary(HINSTANCE hinst) {
  w16::Library* library = w16::LibraryOf(hinst);
  unsigned left = 0;
  if (library != nullptr) {
    left = --library->uses;
    if (left == 0) w16::Unload(library);
  }
  W16_TRACE("module", "FreeLibrary(0x%04lx) uses left %u%s", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(hinst)),
            left, library == nullptr ? " (no library)" : "");
}

// GetProcAddress: the export of that name, or NULL when the library has
// none, the handle names no library, or the name is an ordinal (a pointer
// below 0x10000), which our libraries do not number.
extern "C" FARPROC WINAPI GetProcAddress(HINSTANCE hinst, LPCSTR lpszProcName) {
  w16::Library* library = w16::LibraryOf(hinst);
  void* address = nullptr;
  bool byName = !IS_INTRESOURCE(lpszProcName);
  if (library != nullptr && byName) address = dlsym(library->object, lpszProcName);
  W16_TRACE("module", "GetProcAddress(0x%04lx, \"%s\") = %p",
            static_cast<unsigned long>(reinterpret_cast<uintptr_t>(hinst)),
            byName ? lpszProcName : "(ordinal)", address);
  return reinterpret_cast<FARPROC>(address);
}
