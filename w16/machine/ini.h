// ini.h - the reader of machine.ini: sections of key=value lines.
//
// Comments are whole lines beginning with ';' or '#', or the rest of a line
// from a ';' that follows a blank (so that "PATH=C:\DOS;C:\WINDOWS" keeps its
// semicolon). Sections and keys compare without regard to case; a later key
// of the same name wins. Any other line is an error naming file and line.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace w16 {

struct IniValue {
  std::string value;
  int line = 0;  // 1-based line of machine.ini that gave it
};

struct IniSection {
  std::string name;  // as written
  int line = 0;
  std::vector<std::pair<std::string, IniValue>> keys;  // in file order, keys as written
  const IniValue* Find(const std::string& key) const;
};

struct IniFile {
  std::vector<IniSection> sections;  // in file order; a repeated section adds to the first
  const IniSection* Find(const std::string& name) const;
};

// Parses TEXT; on failure gives false and "FILE:LINE: what" in *error.
bool ParseIni(const std::string& text, const std::string& fileName, IniFile* out,
              std::string* error);

bool EqualNoCase(const std::string& a, const std::string& b);
std::string UpperAscii(std::string text);

}  // namespace w16
