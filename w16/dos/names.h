// names.h - DOS file names: which host names are 8.3 names, and the DOS
// wildcard rules of a directory search.
//
// DOS matches a search pattern as an 11-character template: the name part
// (up to 8 characters before the dot) and the extension (up to 3 after it),
// each padded with blanks; '*' fills the rest of its part with '?', and '?'
// matches any character, a blank too. So "*.*" matches every name, also one
// without an extension, "*" only names without one, "A?.TXT" "A.TXT" too.
// Characters after a '*' in the same part are ignored, as DOS ignores them.
#pragma once

#include <string>

namespace w16 {

// NAME is a valid DOS 8.3 name: 1 to 8 characters, optionally a dot and 1 to
// 3 more, none of them a blank or one of ."*+,/:;<=>?[\]| or a control code.
// Lower-case letters count (the listing shows them in upper case).
bool IsDos83Name(const std::string& name);

struct DosPattern {
  char chars[11];  // upper case; '?' matches any character
};

DosPattern MakeDosPattern(const std::string& pattern);

// UPPERNAME is an 8.3 name in upper case (or "." or "..").
bool DosPatternMatches(const DosPattern& pattern, const std::string& upperName);

}  // namespace w16
