// names.cpp - 8.3 names and DOS wildcards (names.h).
#include "dos/names.h"

#include <cstring>

namespace w16 {
namespace {

bool ValidChar(unsigned char c) {
  if (c <= 0x20 || c == 0x7F) return false;
  // strchr also finds the terminating NUL, but the test above has already refused it; bytes from
  // 0x80 up pass.
  return std::strchr("\"*+,./:;<=>?[\\]|", c) == nullptr;
}

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Fills LENGTH characters of OUT from TEXT, as a template part.
void FillPart(const std::string& text, char* out, size_t length) {
  size_t i = 0;
  for (; i < length && i < text.size(); ++i) {
    if (text[i] == '*') {
      for (; i < length; ++i) out[i] = '?';
      return;
    }
    out[i] = Upper(text[i]);
  }
  for (; i < length; ++i) out[i] = ' ';
}

}  // namespace

bool IsDos83Name(const std::string& name) {
  size_t dot = name.find('.');
  // Splits at the first dot only: "A.B.C" leaves "B.C" as the extension, short enough, but refused
  // by ValidChar for its dot.
  std::string base = name.substr(0, dot);
  std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
  if (dot != std::string::npos && ext.empty()) return false;
  for (unsigned char c : base)
    if (!ValidChar(c)) return false;
  for (unsigned char c : ext)
    if (!ValidChar(c)) return false;
  return true;
}

DosPattern MakeDosPattern(const std::string& pattern) {
  DosPattern result;
  size_t dot = pattern.find('.');
  FillPart(pattern.substr(0, dot), result.chars, 8);
  FillPart(dot == std::string::npos ? "" : pattern.substr(dot + 1), result.chars + 8, 3);
  return result;
}

bool DosPatternMatches(const DosPattern& pattern, const std::string& upperName) {
  DosPattern name;
  // MakeDosPattern would split ".." at its first dot, leaving a blank name part and "." as the
  // extension.
  if (upperName == "." || upperName == "..") {
    // Their directory entries hold the dots, then blanks, without extension.
    std::memset(name.chars, ' ', sizeof name.chars);
    std::memcpy(name.chars, upperName.data(), upperName.size());
  } else {
    name = MakeDosPattern(upperName);
  }
  // Padding is compared too: "AB" fails on "ABC" at index 2, blank against 'C'.
  for (int i = 0; i < 11; ++i)
    if (pattern.chars[i] != '?' && pattern.chars[i] != name.chars[i]) return false;
  return true;
}

}  // namespace w16
