// profile.cpp - KERNEL profile calls over WIN.INI: GetProfileString,
// GetProfileInt, WriteProfileString.
//
// WIN.INI lives in the Windows directory and is read and written through
// the layer's own DOS file calls, so drive mapping, free space and the fault
// plan hold for it as for the program's files. Each call reads the file
// afresh; there is no cache to go stale when another program (or a test)
// edits it.
//
// The file is a list of lines, kept byte for byte:
//   [section]          a header (blanks around the name ignored; a header
//                      without its ']' names the rest of the line)
//   key=value          an entry (blanks around key and value ignored)
//   ; text             a comment
// and blank or unknown lines (no '=', binary junk), which are kept as they
// are and mean nothing. Sections and keys match without regard to case;
// the first section of a name, and in it the first entry of a key, count.
// CR LF, LF alone and CR alone each end a line; a write puts CR LF after
// every line. The section name a caller passes is matched without the
// blanks around it, as a header's is.
//
// WIN.INI is read only when it is a regular file of at most kMostProfileBytes:
// anything else (a device, a pipe, a file grown without end) counts as a
// file that cannot be read, with one line on standard error, and is never
// replaced.
//
// A write never leaves a cut WIN.INI: the new text goes to WININI.NEW beside
// it, and only when that is completely written and closed is WIN.INI
// replaced (renamed to WININI.OLD, the new file renamed into place, the old
// one deleted). A full disk or any failed step gives FALSE and leaves
// WIN.INI as it was; a WIN.INI that exists but cannot be read, or has the
// read-only attribute, is never replaced.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "w16/layer.h"

namespace w16 {
namespace {

// Far more than any WIN.INI of the platform's time (its kernel kept the file
// in one 64 KiB segment), small enough that reading it whole is harmless.
constexpr size_t kMostProfileBytes = 1024 * 1024;

struct Profile {
  std::vector<std::string> lines;  // without their line ends
};

// How reading WIN.INI ended.
enum class ReadResult {
  Read,      // the file was read whole
  ReadOnly,  // read whole, but it has the read-only attribute: no write may replace it
  Missing,   // there is no WIN.INI
  Failed,    // it is there but could not be read
};

std::string ProfilePath(const char* file) {
  std::string path = WindowsDirectoryDos();
  if (path.empty() || path.back() != '\\') path += '\\';
  return path + file;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string Trim(const std::string& text) {
  size_t begin = 0, end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

char Fold(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  if ((u >= 'A' && u <= 'Z') || (u >= 0xC0 && u <= 0xDE && u != 0xD7)) return static_cast<char>(u + 0x20);
  return c;
}

bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Fold(a[i]) != Fold(b[i])) return false;
  return true;
}

// The name of a section header line; false for any other line.
bool HeaderName(const std::string& line, std::string* name) {
  size_t at = 0;
  while (at < line.size() && IsBlank(line[at])) ++at;
  if (at == line.size() || line[at] != '[') return false;
  size_t close = line.find(']', at + 1);
  if (close == std::string::npos) close = line.size();
  *name = Trim(line.substr(at + 1, close - at - 1));
  return true;
}

// The key and raw value of an entry line; false for headers, comments,
// blank lines and lines without '='.
bool EntryParts(const std::string& line, std::string* key, std::string* value) {
  size_t at = 0;
  while (at < line.size() && IsBlank(line[at])) ++at;
  if (at == line.size() || line[at] == ';' || line[at] == '[') return false;
  size_t equals = line.find('=', at);
  if (equals == std::string::npos) return false;
  *key = Trim(line.substr(at, equals - at));
  if (key->empty()) return false;
  if (value != nullptr) *value = Trim(line.substr(equals + 1));
  return true;
}

// A value as the caller gets it: one pair of surrounding quotes removed.
std::string Unquoted(const std::string& value) {
  if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
    return value.substr(1, value.size() - 2);
  return value;
}

// The lines [begin, end) of the first section of that name, the header
// excluded; false when there is none.
bool FindSection(const Profile& profile, const char* section, size_t* header, size_t* end) {
  std::string name, wanted = Trim(section);
  for (size_t i = 0; i < profile.lines.size(); ++i) {
    if (!HeaderName(profile.lines[i], &name) || !SameName(name, wanted)) continue;
    *header = i;
    size_t j = i + 1;
    while (j < profile.lines.size() && !HeaderName(profile.lines[j], &name)) ++j;
    *end = j;
    return true;
  }
  return false;
}

bool FindEntry(const Profile& profile, size_t begin, size_t end, const char* key, size_t* line,
               std::string* value) {
  std::string name;
  for (size_t i = begin; i < end; ++i) {
    if (EntryParts(profile.lines[i], &name, value) && SameName(name, key)) {
      *line = i;
      return true;
    }
  }
  return false;
}

void SplitLines(const std::string& text, Profile* profile) {
  size_t start = 0;
  while (start < text.size()) {
    size_t stop = text.find_first_of("\r\n", start);
    if (stop == std::string::npos) {
      profile->lines.push_back(text.substr(start));
      break;
    }
    profile->lines.push_back(text.substr(start, stop - start));
    start = stop + (text.compare(stop, 2, "\r\n") == 0 ? 2 : 1);
  }
}

ReadResult ReadProfile(Profile* profile) {
  std::string path = ProfilePath("WIN.INI");
  unsigned attributes = 0;
  unsigned error = _dos_getfileattr(path.c_str(), &attributes);
  if (error == ERROR_FILE_NOT_FOUND) return ReadResult::Missing;
  if (error != 0 || (attributes & _A_SUBDIR) != 0) return ReadResult::Failed;
  HFILE file = _lopen(path.c_str(), READ);
  if (file == HFILE_ERROR) return ReadResult::Failed;
  std::string text;
  static char chunk[32768];
  bool failed = false;
  for (;;) {
    UINT got = _lread(file, chunk, sizeof chunk);
    if (got == static_cast<UINT>(HFILE_ERROR)) {
      failed = true;
      break;
    }
    if (got == 0) break;
    text.append(chunk, got);
    if (text.size() > kMostProfileBytes) {
      std::fprintf(stderr, "w16: %s is larger than %zu bytes; it is not read, and not written\n",
                   path.c_str(), kMostProfileBytes);
      failed = true;
      break;
    }
  }
  _lclose(file);
  if (failed) return ReadResult::Failed;
  SplitLines(text, profile);
  return (attributes & _A_RDONLY) != 0 ? ReadResult::ReadOnly : ReadResult::Read;
}

// Writes the whole text to a new file at PATH; false when any part of it
// did not reach the disk (a short write is a full disk).
bool WriteWhole(const std::string& path, const std::string& text) {
  HFILE file = _lcreat(path.c_str(), 0);
  if (file == HFILE_ERROR) return false;
  bool ok = true;
  size_t done = 0;
  while (ok && done < text.size()) {
    size_t left = text.size() - done;
    UINT piece = static_cast<UINT>(left < 32768 ? left : 32768);
    UINT wrote = _lwrite(file, text.data() + done, piece);
    if (wrote != piece) ok = false;
    done += piece;
  }
  if (_lclose(file) == HFILE_ERROR) ok = false;
  return ok;
}

// Puts PROFILE in place of WIN.INI (EXISTED tells whether there was one).
bool SaveProfile(const Profile& profile, bool existed) {
  std::string text;
  for (const std::string& line : profile.lines) text += line + "\r\n";
  std::string target = ProfilePath("WIN.INI");
  std::string fresh = ProfilePath("WININI.NEW");
  std::string old = ProfilePath("WININI.OLD");
  _dos_unlink(fresh.c_str());  // a leftover of an earlier failed write
  if (!WriteWhole(fresh, text)) {
    _dos_unlink(fresh.c_str());
    return false;
  }
  if (existed) {
    _dos_unlink(old.c_str());
    if (_dos_rename(target.c_str(), old.c_str()) != 0) {
      _dos_unlink(fresh.c_str());
      return false;
    }
  }
  if (_dos_rename(fresh.c_str(), target.c_str()) != 0) {
    if (existed) _dos_rename(old.c_str(), target.c_str());
    _dos_unlink(fresh.c_str());
    return false;
  }
  if (existed) _dos_unlink(old.c_str());
  return true;
}

// Copies TEXT into the caller's buffer cut to SIZE - 1 characters; gives
// the count copied.
int CopyOut(const std::string& text, LPSTR buffer, int size) {
  if (buffer == nullptr || size <= 0) return 0;
  size_t count = text.size() < static_cast<size_t>(size) ? text.size() : static_cast<size_t>(size - 1);
  std::memcpy(buffer, text.data(), count);
  buffer[count] = '\0';
  return static_cast<int>(count);
}

// Copies the keys of a section, each with its zero, and a final zero. When
// they do not all fit, the last key that starts is cut, and it is followed
// by the two zeros; the count then is SIZE - 2.
int CopyKeyList(const std::vector<std::string>& keys, LPSTR buffer, int size) {
  if (buffer == nullptr || size <= 0) return 0;
  if (size == 1) {
    buffer[0] = '\0';
    return 0;
  }
  size_t room = static_cast<size_t>(size) - 1;  // everything but the final zero
  size_t at = 0;
  for (const std::string& key : keys) {
    if (at + key.size() + 1 > room) {
      if (at + 2 > static_cast<size_t>(size)) {  // no room for a part: close the list
        buffer[at] = '\0';
        return size - 2;
      }
      size_t part = static_cast<size_t>(size) - 2 - at;
      std::memcpy(buffer + at, key.data(), part);
      buffer[at + part] = '\0';
      buffer[at + part + 1] = '\0';
      return size - 2;
    }
    std::memcpy(buffer + at, key.data(), key.size());
    at += key.size();
    buffer[at++] = '\0';
  }
  buffer[at] = '\0';
  return static_cast<int>(at);
}

// A name or value that would change the file's structure if written: a line
// end starts a new line (a new key, a new section); a key with '=' or
// starting with '[' or ';', or a section with ']', reads back as something
// else.
bool Writable(const char* text, const char* forbiddenEverywhere, bool isKey) {
  if (text == nullptr) return true;
  for (const char* p = text; *p != '\0'; ++p)
    if (*p == '\r' || *p == '\n' || std::strchr(forbiddenEverywhere, *p) != nullptr) return false;
  if (isKey) {
    std::string key = Trim(text);
    if (key.empty() || key[0] == '[' || key[0] == ';') return false;
  }
  return true;
}

bool Readable(ReadResult read) { return read == ReadResult::Read || read == ReadResult::ReadOnly; }

const char* Shown(const char* text) { return text != nullptr ? text : "(null)"; }

}  // namespace
}  // namespace w16

// GetProfileString: the value of the entry, else the default with its
// trailing spaces removed (a tab stays, as on the platform; a null default
// is ""); a missing WIN.INI or
// section, or one that cannot be read, gives the default. The text is cut
// to cbReturnBuffer - 1 characters and the zero; the result is the count
// copied. A null key gives the section's keys, each ending in a zero, and
// one more zero (the default when the section is missing). A null section
// gives the default.
extern "C" int WINAPI GetProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszDefault,
                                       LPSTR lpszReturnBuffer, int cbReturnBuffer) {
  using namespace w16;
  std::string fallback = lpszDefault != nullptr ? lpszDefault : "";
  while (!fallback.empty() && fallback.back() == ' ') fallback.pop_back();
  Profile profile;
  size_t header = 0, end = 0, line = 0;
  std::string value;
  int result;
  bool haveSection = lpszSection != nullptr && Readable(ReadProfile(&profile)) &&
                     FindSection(profile, lpszSection, &header, &end);
  if (haveSection && lpszEntry == nullptr) {
    std::vector<std::string> keys;
    std::string key;
    for (size_t i = header + 1; i < end; ++i)
      if (EntryParts(profile.lines[i], &key, nullptr)) keys.push_back(key);
    result = CopyKeyList(keys, lpszReturnBuffer, cbReturnBuffer);
  } else if (haveSection && FindEntry(profile, header + 1, end, lpszEntry, &line, &value)) {
    result = CopyOut(Unquoted(value), lpszReturnBuffer, cbReturnBuffer);
  } else if (lpszEntry == nullptr) {
    result = CopyKeyList({fallback}, lpszReturnBuffer, cbReturnBuffer);
    if (fallback.empty()) result = 0;
  } else {
    result = CopyOut(fallback, lpszReturnBuffer, cbReturnBuffer);
  }
  W16_TRACE("profile", "GetProfileString(\"%s\", \"%s\", \"%s\", %d) = %d \"%s\"", Shown(lpszSection),
            Shown(lpszEntry), Shown(lpszDefault), cbReturnBuffer, result,
            lpszEntry != nullptr && result > 0 ? lpszReturnBuffer : "");
  return result;
}

// GetProfileInt: the decimal number at the start of the entry's value (a
// value that does not start with a digit gives 0, "12abc" gives 12), else
// the default. The number is taken modulo 65536, as a 16-bit UINT.
extern "C" UINT WINAPI GetProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int iDefault) {
  using namespace w16;
  Profile profile;
  size_t header = 0, end = 0, line = 0;
  std::string value;
  UINT result = static_cast<UINT>(iDefault);
  if (lpszSection != nullptr && lpszEntry != nullptr && Readable(ReadProfile(&profile)) &&
      FindSection(profile, lpszSection, &header, &end) &&
      FindEntry(profile, header + 1, end, lpszEntry, &line, &value)) {
    std::string text = Unquoted(value);
    unsigned number = 0;
    for (size_t i = 0; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
      number = (number * 10 + static_cast<unsigned>(text[i] - '0')) & 0xFFFF;
    result = static_cast<UINT>(number);
  }
  W16_TRACE("profile", "GetProfileInt(\"%s\", \"%s\", %d) = %u", Shown(lpszSection), Shown(lpszEntry),
            iDefault, result);
  return result;
}

// WriteProfileString: sets the entry to the string, written as given; the
// line of an existing entry is replaced where it is, a new entry goes at the
// end of its section (before the blank lines that close it), a new section
// right after the file's last line, and a missing WIN.INI is created. A null string
// deletes the entry, a null key the whole section. TRUE when WIN.INI holds
// the change (or there was nothing to delete). FALSE for a null section,
// for a section, key or string with a line end in it (or a section with ']',
// a key with '=' or starting with '[' or ';'), which would write different
// entries than asked, for a change to a read-only WIN.INI, and when the new
// WIN.INI could not be written whole (the disk is full): WIN.INI is then as
// it was.
extern "C" BOOL WINAPI WriteProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszString) {
  using namespace w16;
  BOOL result = FALSE;
  Profile profile;
  ReadResult read = ReadResult::Failed;
  if (lpszSection != nullptr && Writable(lpszSection, "]", false) && Writable(lpszEntry, "=", true) &&
      Writable(lpszString, "", false))
    read = ReadProfile(&profile);
  if (read != ReadResult::Failed) {
    // A read-only WIN.INI takes no change, as on the platform; saying there
    // is nothing to change stays true.
    std::vector<std::string> before = profile.lines;
    size_t header = 0, end = 0, line = 0;
    bool haveSection = FindSection(profile, lpszSection, &header, &end);
    std::string value;
    auto& lines = profile.lines;
    if (lpszEntry == nullptr) {
      if (haveSection) lines.erase(lines.begin() + static_cast<long>(header), lines.begin() + static_cast<long>(end));
    } else if (haveSection && FindEntry(profile, header + 1, end, lpszEntry, &line, &value)) {
      if (lpszString == nullptr) {
        lines.erase(lines.begin() + static_cast<long>(line));
      } else {
        std::string key;
        EntryParts(lines[line], &key, nullptr);
        lines[line] = key + "=" + lpszString;
      }
    } else if (lpszString != nullptr) {
      std::string entry = Trim(lpszEntry) + "=" + lpszString;
      if (haveSection) {
        size_t at = end;
        while (at > header + 1 && Trim(lines[at - 1]).empty()) --at;
        lines.insert(lines.begin() + static_cast<long>(at), entry);
      } else {
        lines.push_back(std::string("[") + Trim(lpszSection) + "]");
        lines.push_back(entry);
      }
    }
    if (read == ReadResult::Missing)
      result = lines.empty() ? TRUE : SaveProfile(profile, false);
    else if (lines == before)
      result = TRUE;
    else
      result = read == ReadResult::Read ? SaveProfile(profile, true) : FALSE;
  }
  W16_TRACE("profile", "WriteProfileString(\"%s\", \"%s\", \"%s\") = %d", Shown(lpszSection),
            Shown(lpszEntry), Shown(lpszString), result);
  return result;
}
