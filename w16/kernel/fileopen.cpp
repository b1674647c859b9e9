// fileopen.cpp - OpenFile: open, create, test, delete or parse a file name,
// with the platform's search for a bare file name.
//
// A name without drive or directory is looked for, in this order, in the
// current directory, the Windows directory, the Windows system directory,
// the program's own directory and the directories of the machine's DOS
// PATH ([environment] PATH=); OF_CREATE and OF_PARSE do not search. The
// OFSTRUCT receives the full DOS path in upper case, the DOS error
// (nErrCode) and whether the file lies on a fixed disk. OF_VERIFY,
// OF_PROMPT, OF_CANCEL and the share modes are accepted and not acted on
// (no disk is ever asked for; sharing is not enforced).
#include <cstring>
#include <string>
#include <vector>

#include "dos/handles.h"
#include "dos/path.h"
#include "dos/stamp.h"
#include "base/hostio.h"
#include "machine/ini.h"
#include "w16/layer.h"

using namespace w16;

namespace {

bool IsBareName(const std::string& name) {
  return name.find_first_of(":\\/") == std::string::npos;
}

std::string JoinDos(const std::string& dir, const std::string& name) {
  if (!dir.empty() && (dir.back() == '\\' || dir.back() == '/')) return dir + name;
  return dir + "\\" + name;
}

// The directories that the search for a bare name visits, in order.
std::vector<std::string> SearchDirectories() {
  std::vector<std::string> dirs;
  char drive = CurrentDrive();
  dirs.push_back(std::string(1, drive) + ":" + CurrentDirectory(drive));
  std::string windows = WindowsDirectoryDos();
  dirs.push_back(windows);
  dirs.push_back(JoinDos(windows, "SYSTEM"));
  if (!ProgramDirectoryDos().empty()) dirs.push_back(ProgramDirectoryDos());
  std::string path = MachineSetting("environment", "PATH", "");
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find(';', start);
    if (end == std::string::npos) end = path.size();
    std::string dir = path.substr(start, end - start);
    size_t first = dir.find_first_not_of(" \t"), last = dir.find_last_not_of(" \t");
    if (first != std::string::npos) dirs.push_back(dir.substr(first, last - first + 1));
    start = end + 1;
  }
  return dirs;
}

// Finds NAME along the search; the path of the first existing file, or empty.
std::string SearchFor(const std::string& name) {
  for (const std::string& dir : SearchDirectories()) {
    std::string candidate = JoinDos(dir, name);
    ResolvedPath resolved;
    if (ResolveDosPath(candidate.c_str(), LastPart::Name, &resolved) == 0 && resolved.exists &&
        !resolved.isDir)
      return candidate;
  }
  return std::string();
}

void FillPath(LPOFSTRUCT of, const ResolvedPath& resolved) {
  size_t length = resolved.dos.size();
  if (length >= sizeof of->szPathName) length = sizeof of->szPathName - 1;
  std::memcpy(of->szPathName, resolved.dos.data(), length);
  of->szPathName[length] = '\0';
  of->fFixedDisk = resolved.drive && resolved.drive->kind != DriveKind::Removable ? 1 : 0;
}

// Does the work; gives the result and leaves the DOS error in *error.
HFILE Open(const std::string& given, UINT style, LPOFSTRUCT of, unsigned* error) {
  std::string name = given;
  bool searches = IsBareName(name) && !(style & (OF_CREATE | OF_PARSE));
  if (searches) {
    std::string found = SearchFor(name);
    if (!found.empty()) name = found;
  }
  ResolvedPath resolved;
  *error = ResolveDosPath(name.c_str(), LastPart::Name, &resolved);
  if (*error != 0) return HFILE_ERROR;
  FillPath(of, resolved);
  if (style & OF_PARSE) return 0;
  if (resolved.exists && !resolved.isDir) {
    struct stat st;
    if (Host().stat(resolved.host.c_str(), &st) == 0) {
      WORD date, time;
      DosStampFromHost(st.st_mtim.tv_sec, &date, &time);
      std::memcpy(of->reserved, &date, 2);
      std::memcpy(of->reserved + 2, &time, 2);
    }
  }
  const char* path = resolved.dos.c_str();
  HFILE handle = HFILE_ERROR;
  if (style & OF_DELETE) {
    *error = _dos_unlink(path);
    return *error ? HFILE_ERROR : 1;
  }
  if (style & OF_CREATE) {
    *error = HandleCreate(path, 0, &handle);
    return *error ? HFILE_ERROR : handle;
  }
  int access = style & 0x03;
  if (access == 3) access = READ_WRITE;
  *error = HandleOpen(path, (style & OF_EXIST) ? READ : access, &handle);
  if (*error != 0) return HFILE_ERROR;
  if (style & OF_EXIST) HandleClose(handle);
  return handle;
}

}  // namespace

// OpenFile: the handle (closed again for OF_EXIST, which gives the number it
// had), 1 for OF_DELETE, 0 for OF_PARSE; HFILE_ERROR on failure with the DOS
// error in nErrCode (2 for a name found nowhere on the search).
HFILE WINAPI OpenFile(LPCSTR lpFileName, LPOFSTRUCT lpReOpenBuff, UINT wStyle) {
  if (lpReOpenBuff == nullptr) {
    W16_TRACE("file", "OpenFile(\"%s\", 0x%04x) = -1, no OFSTRUCT", lpFileName ? lpFileName : "(null)",
              static_cast<unsigned>(wStyle));
    return HFILE_ERROR;
  }
  std::string name;
  if (wStyle & OF_REOPEN) name.assign(lpReOpenBuff->szPathName, strnlen(lpReOpenBuff->szPathName, sizeof lpReOpenBuff->szPathName));
  else if (lpFileName) name = lpFileName;
  std::memset(lpReOpenBuff, 0, sizeof *lpReOpenBuff);
  lpReOpenBuff->cBytes = static_cast<BYTE>(sizeof *lpReOpenBuff);
  unsigned error = 0;
  HFILE result = name.empty() ? (error = ERROR_FILE_NOT_FOUND, HFILE_ERROR)
                              : Open(name, wStyle, lpReOpenBuff, &error);
  lpReOpenBuff->nErrCode = static_cast<UINT>(error);
  W16_TRACE("file", "OpenFile(\"%s\", 0x%04x) = %d, \"%s\", error %u", name.c_str(),
            static_cast<unsigned>(wStyle), result, lpReOpenBuff->szPathName, error);
  return result;
}
