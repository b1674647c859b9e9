// shim_test.cpp - the 16-bit behaviour of the shim on the real Win32 API,
// run under Wine by tests/win32/oracle: each table row against what DOS and
// the 16-bit platform give. Works in a folder of its own under the current
// directory, removed at the end; prints one line per failed row and
// "N passed, M failed".
#include <w16/windows.h>

#include <stdio.h>
#include <string.h>

#include <set>
#include <string>

namespace {

int passed = 0;
int failed = 0;

void Check(bool ok, const std::string& what) {
  if (ok) {
    ++passed;
  } else {
    ++failed;
    printf("FAILED %s\n", what.c_str());
  }
}

void MakeFile(const std::string& path, const char* text) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD wrote = 0;
  WriteFile(file, text, static_cast<DWORD>(strlen(text)), &wrote, nullptr);
  CloseHandle(file);
}

// The names a search of PATTERN lists with MASK, each with a '/' after a
// directory, joined by blanks in the order found.
std::string Listing(const std::string& pattern, unsigned mask) {
  struct find_t found;
  std::string names;
  for (unsigned error = _dos_findfirst(pattern.c_str(), mask, &found); error == 0;
       error = _dos_findnext(&found)) {
    if (!names.empty()) names += ' ';
    names += found.name;
    if (found.attrib & _A_SUBDIR) names += '/';
  }
  return names;
}

// The blank-separated words of TEXT.
std::set<std::string> Names(const std::string& text) {
  std::set<std::string> names;
  for (size_t at = 0, next; at < text.size(); at = next + 1) {
    next = text.find(' ', at);
    if (next == std::string::npos) next = text.size();
    names.insert(text.substr(at, next - at));
  }
  return names;
}

void DirectorySearch(const std::string& dir) {
  CreateDirectoryA((dir + "\\SUB").c_str(), nullptr);
  MakeFile(dir + "\\README", "r");
  MakeFile(dir + "\\A.TXT", "a");
  MakeFile(dir + "\\B.DAT", "b");
  CreateDirectoryA((dir + "\\SUB\\LONG").c_str(), nullptr);
  MakeFile(dir + "\\SUB\\LONG\\Long name here.text", "l");
  MakeFile(dir + "\\HIDDEN.TXT", "h");
  SetFileAttributesA((dir + "\\HIDDEN.TXT").c_str(), FILE_ATTRIBUTE_HIDDEN);
  // The order of a listing is the host's: the rows compare sets of names.
  struct Row {
    const char* pattern;
    unsigned mask;
    const char* names;  // a '/' after each directory
  } rows[] = {
      // DOS matching: "*" alone is "*." and finds names without extension.
      {"*", _A_NORMAL, "README"},
      {"*.*", _A_NORMAL, "A.TXT B.DAT README"},
      {"?.TXT", _A_NORMAL, "A.TXT"},
      {"*.T*", _A_NORMAL, "A.TXT"},
      {"a.txt", _A_NORMAL, "A.TXT"},
      // Hidden entries and directories only when the mask asks for them.
      {"*.*", _A_HIDDEN, "A.TXT B.DAT HIDDEN.TXT README"},
      {"*.*", _A_SUBDIR, "./ ../ A.TXT B.DAT README SUB/"},
      {"NOSUCH.*", _A_NORMAL, ""},
  };
  for (const Row& row : rows) {
    std::string got = Listing(dir + "\\" + row.pattern, row.mask);
    std::string want = row.names;
    Check(Names(got) == Names(want), std::string("search ") + row.pattern + " mask " + std::to_string(row.mask) +
                      ": got '" + got + "', want '" + want + "'");
  }
  // A long name shows as its 8.3 alias, never as itself.
  std::string alias = Listing(dir + "\\SUB\\LONG\\*.TEX", _A_NORMAL);
  Check(alias.find(' ') == std::string::npos && alias.find('~') != std::string::npos,
        "a long name is listed as its 8.3 alias: " + alias);
  // The root of a drive lists no "." or "..".
  Check(Listing("C:\\*.*", _A_SUBDIR).find("../") == std::string::npos, "no .. at the root");
  // Each level of a walk may keep its record elsewhere between the calls.
  struct find_t outer, inner, saved;
  Check(_dos_findfirst((dir + "\\*.*").c_str(), _A_NORMAL, &outer) == 0, "outer search starts");
  saved = outer;
  Check(_dos_findfirst((dir + "\\SUB\\*.*").c_str(), _A_SUBDIR, &outer) == 0, "inner search");
  inner = outer;
  outer = saved;
  Check(_dos_findnext(&outer) == 0, "the outer search goes on after an inner one");
  Check(_dos_findnext(&inner) == 0, "the inner search goes on as well");
  // Run out, each search gives its directory back.
  while (_dos_findnext(&outer) == 0) {
  }
  while (_dos_findnext(&inner) == 0) {
  }
}

void FileServices(const std::string& dir) {
  std::string a = dir + "\\ONE.TXT", b = dir + "\\TWO.TXT";
  MakeFile(a, "one");
  MakeFile(b, "two");
  struct Row {
    const char* what;
    unsigned got;
    unsigned want;
  } rows[] = {
      {"rename onto an existing name", _dos_rename(a.c_str(), b.c_str()), ERROR_ACCESS_DENIED},
      {"rename to another drive", _dos_rename(a.c_str(), "Z:\\ONE.TXT"), ERROR_NOT_SAME_DEVICE},
      {"rename a missing file", _dos_rename((dir + "\\NONE").c_str(), (dir + "\\N2").c_str()),
       ERROR_FILE_NOT_FOUND},
      {"make an existing directory", _dos_mkdir(dir.c_str()), ERROR_ACCESS_DENIED},
      {"delete a directory", _dos_unlink(dir.c_str()), ERROR_ACCESS_DENIED},
      {"delete a missing file", _dos_unlink((dir + "\\NONE").c_str()), ERROR_FILE_NOT_FOUND},
      {"rename within the directory", _dos_rename(a.c_str(), (dir + "\\THREE.TXT").c_str()), 0},
  };
  for (const Row& row : rows)
    Check(row.got == row.want, std::string(row.what) + ": " + std::to_string(row.got) +
                                   ", want " + std::to_string(row.want));
  // A stamp set by handle reads back the same, in 2-second steps.
  HFILE file;
  WORD date = 0, time = 0;
  Check(_dos_open(b.c_str(), DOS_O_RDWR, &file) == 0, "open for writing");
  Check(_dos_setftime(file, 0x2062, 0x6000 | 7) == 0, "set the stamp");
  _dos_close(file);
  Check(_dos_open(b.c_str(), DOS_O_RDONLY, &file) == 0 && _dos_getftime(file, &date, &time) == 0 &&
            date == 0x2062 && time == (0x6000 | 7),
        "the stamp reads back: " + std::to_string(date) + " " + std::to_string(time));
  _dos_close(file);
  unsigned attributes = 0;
  Check(_dos_getfileattr(dir.c_str(), &attributes) == 0 && (attributes & _A_SUBDIR),
        "a directory has _A_SUBDIR");
}

void Drives() {
  // A letter that names no drive is 0; C: is fixed and Z: (the host) remote here.
  Check(GetDriveType(1) == 0, "B: names no drive: " + std::to_string(GetDriveType(1)));
  Check(GetDriveType(2) == DRIVE_FIXED, "C: is fixed");
  Check(GetDriveType(25) == DRIVE_REMOTE, "Z: is remote: " + std::to_string(GetDriveType(25)));
  struct diskfree_t space;
  Check(_dos_getdiskfree(3, &space) == 0 && space.bytes_per_sector == 512 &&
            space.sectors_per_cluster >= 4 && space.sectors_per_cluster <= 64 &&
            space.avail_clusters <= space.total_clusters,
        "C: gives a FAT16 record");
  Check(_dos_getdiskfree(2, &space) == ERROR_INVALID_DRIVE, "B: gives no record");
}

void GlobalMemory() {
  HGLOBAL blocks[3] = {GlobalAlloc(GHND, 40), GlobalAlloc(GHND, 70000), GlobalAlloc(GHND, 1)};
  for (HGLOBAL block : blocks) {
    BYTE* at = static_cast<BYTE*>(GlobalLock(block));
    Check(at != nullptr && OFFSETOF(at) == 0, "a locked block begins a segment");
    Check(at != nullptr && at[0] == 0 && GlobalHandle(at) == block &&
              GlobalHandle(at + GlobalSize(block) - 1) == block,
          "zero-filled, found from its first and last byte");
    Check(GlobalHandle(at + ((GlobalSize(block) + 0xFFFF) & ~0xFFFF)) != block,
          "not found past its end");
    GlobalUnlock(block);
    Check(GlobalFree(block) == nullptr, "freed");
    Check(GlobalFree(block) == block, "a freed handle names no block");
  }
}

}  // namespace

int main() {
  char base[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, base);
  std::string dir = std::string(base) + (base[lstrlenA(base) - 1] == '\\' ? "" : "\\") + "SHIMTEST";
  CreateDirectoryA(dir.c_str(), nullptr);
  DirectorySearch(dir);
  FileServices(dir);
  Drives();
  GlobalMemory();
  WIN32_FIND_DATAA data;
  HANDLE left = FindFirstFileA((dir + "\\*").c_str(), &data);
  while (left != INVALID_HANDLE_VALUE) {
    DeleteFileA((dir + "\\" + data.cFileName).c_str());
    if (!FindNextFileA(left, &data)) break;
  }
  if (left != INVALID_HANDLE_VALUE) FindClose(left);
  DeleteFileA((dir + "\\SUB\\LONG\\Long name here.text").c_str());
  RemoveDirectoryA((dir + "\\SUB\\LONG").c_str());
  RemoveDirectoryA((dir + "\\SUB").c_str());
  RemoveDirectoryA(dir.c_str());
  printf("shim: %d passed, %d failed\n", passed, failed);
  return failed == 0 ? 0 : 1;
}
