// ini.cpp - the machine.ini reader of ini.h.
#include "machine/ini.h"

#include <cctype>

namespace w16 {
namespace {

std::string Trim(const std::string& text) {
  // The kept text is the half-open range from begin to end, so an all-blank string ends with begin
  // == end and gives "". isspace also takes '\r', which lets ParseIni read files with CRLF line
  // ends.
  size_t begin = 0, end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  return text.substr(begin, end - begin);
}

// Cuts a trailing comment: a ';' at the start or after a blank.
std::string StripComment(const std::string& line) {
  // The blank before the ';' stays: "C=fixed ; main" gives "C=fixed ", and ParseIni trims it
  // afterwards.
  for (size_t i = 0; i < line.size(); ++i)
    if (line[i] == ';' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t'))
      return line.substr(0, i);
  return line;
}

}  // namespace

bool EqualNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) !=
        std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

std::string UpperAscii(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

const IniValue* IniSection::Find(const std::string& key) const {
  const IniValue* found = nullptr;
  // No early exit: the scan must reach the end for the last duplicate to win. The pointer aims
  // into keys and goes stale if that vector grows.
  for (const auto& entry : keys)
    if (EqualNoCase(entry.first, key)) found = &entry.second;
  return found;
}

const IniSection* IniFile::Find(const std::string& name) const {
  for (const IniSection& section : sections)
    if (EqualNoCase(section.name, name)) return &section;
  return nullptr;
}

bool ParseIni(const std::string& text, const std::string& fileName, IniFile* out,
              std::string* error) {
  // On failure, the sections read before the bad line remain in *out.
  out->sections.clear();
  IniSection* current = nullptr;              // the section the next key goes into
  std::map<std::string, size_t> indexByName;  // upper-case name -> index in sections
  size_t start = 0;
  int lineNumber = 0;
  auto fail = [&](const std::string& what) {
    if (error) *error = fileName + ":" + std::to_string(lineNumber) + ": " + what;
    return false;
  };
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string raw = text.substr(start, end - start);
    start = end + 1;
    ++lineNumber;
    // Tested on the raw line, so a NUL inside a comment is an error too.
    if (raw.find('\0') != std::string::npos) return fail("contains a NUL byte");
    std::string line = Trim(StripComment(raw));
    if (line.empty() || line[0] == '#') {
      if (end == text.size()) break;
      continue;
    }
    if (line[0] == '[') {
      // A lone "[" fails here as well, so the line has at least two characters and size() - 2
      // below cannot wrap.
      if (line.back() != ']') return fail("section header without ']'");
      std::string name = Trim(line.substr(1, line.size() - 2));
      if (name.empty()) return fail("empty section name");
      // emplace keeps the old index when the name is known; a new name gets the index that
      // push_back is about to fill.
      auto known = indexByName.emplace(UpperAscii(name), out->sections.size());
      if (known.second) out->sections.push_back(IniSection{name, lineNumber, {}});
      // Taken again after each header, because push_back may move the sections.
      current = &out->sections[known.first->second];
    } else {
      // Only the first '=' splits: "a=b=c" gives key "a" and value "b=c". An empty value is
      // accepted.
      size_t equals = line.find('=');
      if (equals == std::string::npos) return fail("expected [section] or key=value, got '" + line + "'");
      if (current == nullptr) return fail("key=value before any [section]");
      std::string key = Trim(line.substr(0, equals));
      if (key.empty()) return fail("key missing before '='");
      current->keys.push_back({key, IniValue{Trim(line.substr(equals + 1)), lineNumber}});
    }
    if (end == text.size()) break;
  }
  return true;
}

}  // namespace w16
