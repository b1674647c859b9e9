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
// The search's state is a slot of a table here; the record's reserved bytes
// name the slot and its generation, as DOS keeps its state in the record, so
// a program may copy the record away and back (a tree walk keeps one record
// per level in a single buffer). DOS has no call that ends a search: a slot
// is given back when its search runs out, and when every slot is taken the
// least recently used one is taken over, its Win32 search closed.
#include <string.h>

#include <string>

#include "doserror.h"

namespace {

constexpr char kMagic[4] = {'W', '3', '2', 'F'};
constexpr int kMaxSearches = 64;

struct Search {
  bool used = false;
  DWORD generation = 0;                  // changes every time the slot is taken
  DWORD lastUse = 0;                     // for taking over the least recently used slot
  HANDLE handle = INVALID_HANDLE_VALUE;  // the Win32 search, open until it runs out
  unsigned mask = 0;                     // the caller's attribute mask
  char fcb[11] = {};                     // the pattern as 8 + 3 fields, '?' for any
  bool root = false;                     // the directory is a drive's root
};

struct FindState {
  Search slots[kMaxSearches];
  DWORD generations = 0;  // last generation given out
  DWORD uses = 0;         // counter behind lastUse
};

FindState& State() {
  static FindState state;
  return state;
}

void Release(Search& search) {
  if (search.handle != INVALID_HANDLE_VALUE) FindClose(search.handle);
  search = Search();
}

int TakeSlot() {
  FindState& state = State();
  int chosen = 0;
  for (int i = 0; i < kMaxSearches; ++i) {
    if (!state.slots[i].used) {
      chosen = i;
      break;
    }
    if (state.slots[i].lastUse < state.slots[chosen].lastUse) chosen = i;
  }
  Release(state.slots[chosen]);
  state.slots[chosen].used = true;
  state.slots[chosen].generation = ++state.generations;
  return chosen;
}

void StoreId(struct find_t* info, int slot, DWORD generation) {
  memcpy(info->reserved, kMagic, sizeof kMagic);
  info->reserved[4] = static_cast<char>(slot);
  memcpy(info->reserved + 5, &generation, sizeof generation);
}

Search* SearchOf(const struct find_t* info) {
  if (memcmp(info->reserved, kMagic, sizeof kMagic) != 0) return nullptr;
  int slot = static_cast<unsigned char>(info->reserved[4]);
  DWORD generation;
  memcpy(&generation, info->reserved + 5, sizeof generation);
  if (slot >= kMaxSearches) return nullptr;
  Search& search = State().slots[slot];
  if (!search.used || search.generation != generation) return nullptr;
  search.lastUse = ++State().uses;
  return &search;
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
  Release(search);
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
  char full[MAX_PATH];
  LPSTR leaf = nullptr;
  DWORD length = GetFullPathNameA(pattern, MAX_PATH, full, &leaf);
  if (length == 0 || length >= MAX_PATH) return ERROR_PATH_NOT_FOUND;
  if (leaf == nullptr) return ERROR_NO_MORE_FILES;  // a directory's own name: no entries
  std::string directory(full, leaf - full);
  if ((attrib & 0xFF) == _A_VOLID) return VolumeLabel(directory.substr(0, 3), info);
  char fcb[11];
  if (!FcbOf(leaf, fcb, true)) return ERROR_NO_MORE_FILES;
  DWORD kind = GetFileAttributesA(directory.c_str());
  if (kind == INVALID_FILE_ATTRIBUTES || !(kind & FILE_ATTRIBUTE_DIRECTORY))
    return ERROR_PATH_NOT_FOUND;
  WIN32_FIND_DATAA data;
  HANDLE handle = FindFirstFileA((directory + "*").c_str(), &data);
  if (handle == INVALID_HANDLE_VALUE) return ERROR_NO_MORE_FILES;
  int slot = TakeSlot();
  Search& search = State().slots[slot];
  search.handle = handle;
  search.mask = attrib;
  search.root = directory.size() == 3 && directory[1] == ':';
  memcpy(search.fcb, fcb, sizeof fcb);
  search.lastUse = ++State().uses;
  StoreId(info, slot, search.generation);
  return Advance(search, info, &data, true);
}

unsigned WINAPI _dos_findnext(struct find_t* info) {
  Search* search = info != nullptr ? SearchOf(info) : nullptr;
  if (search == nullptr) return ERROR_NO_MORE_FILES;
  WIN32_FIND_DATAA data;
  return Advance(*search, info, &data, false);
}
