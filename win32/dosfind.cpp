// dosfind.cpp - _dos_findfirst and _dos_findnext over FindFirstFile and
// FindNextFile, with the DOS rules the program relies on:
//
//  - names are 8.3: the short alias where Win32 has one, else the name when
//    it is a valid 8.3 name; shown in upper case; others are not listed;
//  - the pattern's last component is matched as DOS matches it, field by
//    field on the 8.3 form ("*" alone finds only names without extension,
//    "*.*" every name), not by the Win32 rules;
//  - the attribute mask: plain, read-only and archived entries always;
//    hidden, system and directory entries only when asked for; _A_VOLID
//    alone gives the volume label;
//  - "." and ".." in a subdirectory, never at a drive's root.
//
// The search's state lives beside the caller's record, keyed by its
// address: DOS has no call that ends a search, so a search is closed when it
// runs out or when the same record starts another one.
#include <map>
#include <string>

#include "doserror.h"

namespace {

constexpr char kMagic[4] = {'W', '3', '2', 'F'};

struct Search {
  HANDLE handle = INVALID_HANDLE_VALUE;  // the Win32 search, open until it runs out
  unsigned mask = 0;                     // the caller's attribute mask
  char fcb[11] = {};                     // the pattern as 8 + 3 fields, '?' for any
  bool root = false;                     // the directory is a drive's root
};

std::map<const struct find_t*, Search>& Searches() {
  static std::map<const struct find_t*, Search> searches;
  return searches;
}

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// NAME as the 11 fields of a DOS directory entry; false when it is no
// valid 8.3 name. "." and ".." are kept as themselves.
bool FcbOf(const std::string& name, char fcb[11], bool pattern) {
  for (int i = 0; i < 11; ++i) fcb[i] = ' ';
  if (name == "." || name == "..") {
    for (size_t i = 0; i < name.size(); ++i) fcb[i] = '.';
    return true;
  }
  size_t dot = name.find('.');
  std::string base = name.substr(0, dot);
  std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3 || ext.find('.') != std::string::npos)
    return false;
  static const char kBad[] = " \"+,/:;<=>[\\]|";
  auto fill = [&](const std::string& part, int at, int width) {
    for (size_t i = 0; i < part.size(); ++i) {
      char c = part[i];
      if (pattern && c == '*') {
        for (int j = static_cast<int>(i); j < width; ++j) fcb[at + j] = '?';
        return true;
      }
      if (static_cast<unsigned char>(c) < 0x20 || (!pattern && (c == '*' || c == '?')) ||
          std::string(kBad).find(c) != std::string::npos)
        return false;
      fcb[at + i] = Upper(c);
    }
    return true;
  };
  return fill(base, 0, 8) && fill(ext, 8, 3);
}

bool FcbMatches(const char pattern[11], const char name[11]) {
  for (int i = 0; i < 11; ++i)
    if (pattern[i] != '?' && pattern[i] != name[i]) return false;
  return true;
}

// The 8.3 name that DOS shows for a Win32 entry, upper case; empty for none.
std::string DosName(const WIN32_FIND_DATAA& data) {
  char fcb[11];
  std::string name = data.cAlternateFileName[0] ? data.cAlternateFileName : data.cFileName;
  if (!FcbOf(name, fcb, false)) return "";
  for (char& c : name) c = Upper(c);
  return name;
}

// Whether an entry of ATTRIBUTES is listed for MASK.
bool Listed(DWORD attributes, unsigned mask) {
  unsigned special = attributes & (_A_HIDDEN | _A_SYSTEM | _A_SUBDIR);
  return (special & ~mask) == 0;
}

// Fills INFO with the next entry of SEARCH that matches; closes the search
// when there is none.
unsigned Advance(Search& search, struct find_t* info, WIN32_FIND_DATAA* data, bool have) {
  for (;; have = false) {
    if (!have && !FindNextFileA(search.handle, data)) break;
    std::string name = DosName(*data);
    char fcb[11];
    if (name.empty() || !FcbOf(name, fcb, false) || !FcbMatches(search.fcb, fcb)) continue;
    if (search.root && name[0] == '.') continue;
    if (!Listed(data->dwFileAttributes, search.mask)) continue;
    WORD date = 0, time = 0;
    win32shim::DosStampOf(data->ftLastWriteTime, &date, &time);
    info->attrib = static_cast<char>(data->dwFileAttributes &
                                     (_A_RDONLY | _A_HIDDEN | _A_SYSTEM | _A_SUBDIR | _A_ARCH));
    info->wr_time = time;
    info->wr_date = date;
    info->size = data->nFileSizeLow;
    lstrcpynA(info->name, name.c_str(), sizeof info->name);
    return 0;
  }
  FindClose(search.handle);
  Searches().erase(info);
  return ERROR_NO_MORE_FILES;
}

// The label of the drive of PATTERN as the one entry of an _A_VOLID search.
unsigned VolumeLabel(const std::string& root, struct find_t* info) {
  char label[MAX_PATH] = {};
  if (!GetVolumeInformationA(root.c_str(), label, MAX_PATH, nullptr, nullptr, nullptr, nullptr, 0) ||
      label[0] == 0)
    return ERROR_NO_MORE_FILES;
  std::string name = label;
  if (name.size() > 8) name = name.substr(0, 8) + "." + name.substr(8, 3);
  for (char& c : name) c = Upper(c);
  *info = {};
  info->attrib = _A_VOLID;
  lstrcpynA(info->name, name.c_str(), sizeof info->name);
  return 0;
}

}  // namespace

unsigned WINAPI _dos_findfirst(LPCSTR pattern, unsigned attrib, struct find_t* info) {
  if (info == nullptr || pattern == nullptr) return ERROR_INVALID_FUNCTION;
  auto old = Searches().find(info);
  if (old != Searches().end()) {
    FindClose(old->second.handle);
    Searches().erase(old);
  }
  char full[MAX_PATH];
  LPSTR leaf = nullptr;
  DWORD length = GetFullPathNameA(pattern, MAX_PATH, full, &leaf);
  if (length == 0 || length >= MAX_PATH) return ERROR_PATH_NOT_FOUND;
  if (leaf == nullptr) return ERROR_NO_MORE_FILES;  // a directory's own name: no entries
  std::string directory(full, leaf - full);
  if ((attrib & 0xFF) == _A_VOLID) return VolumeLabel(directory.substr(0, 3), info);
  Search search;
  search.mask = attrib;
  search.root = directory.size() == 3 && directory[1] == ':';
  if (!FcbOf(leaf, search.fcb, true)) return ERROR_NO_MORE_FILES;
  DWORD kind = GetFileAttributesA(directory.c_str());
  if (kind == INVALID_FILE_ATTRIBUTES || !(kind & FILE_ATTRIBUTE_DIRECTORY))
    return ERROR_PATH_NOT_FOUND;
  WIN32_FIND_DATAA data;
  search.handle = FindFirstFileA((directory + "*").c_str(), &data);
  if (search.handle == INVALID_HANDLE_VALUE) return ERROR_NO_MORE_FILES;
  memcpy(info->reserved, kMagic, sizeof kMagic);
  Search& kept = Searches()[info] = search;
  return Advance(kept, info, &data, true);
}

unsigned WINAPI _dos_findnext(struct find_t* info) {
  if (info == nullptr || memcmp(info->reserved, kMagic, sizeof kMagic) != 0)
    return ERROR_NO_MORE_FILES;
  auto found = Searches().find(info);
  if (found == Searches().end()) return ERROR_NO_MORE_FILES;
  WIN32_FIND_DATAA data;
  return Advance(found->second, info, &data, false);
}
