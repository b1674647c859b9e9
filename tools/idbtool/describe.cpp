// describe.cpp - the reader of the text description of describe.h.
#include "describe.h"

#include "../common/echo.h"
#include "../common/hostfile.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace idbtool {
namespace {

constexpr uint32_t kVersionGid = 0x14000006;
constexpr size_t kDataMax = 65535;

using Token = DescriptionToken;

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The blanks of the C locale, as std::isspace has them, without its call.
bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Splits LINE into words and quoted strings (escapes resolved). TOKENS is
// reused from line to line, so its texts keep their room.
bool Tokenize(const std::string& line, std::vector<Token>* tokens, std::string* error) {
  size_t at = 0;
  size_t used = 0;
  while (at < line.size()) {
    if (IsBlank(line[at])) {
      at++;
      continue;
    }
    if (line[at] == '#') break;
    if (used == tokens->size()) tokens->emplace_back();
    Token& token = (*tokens)[used++];
    token.text.clear();
    token.quoted = line[at] == '"';
    if (!token.quoted) {
      size_t end = at;
      while (end < line.size() && !IsBlank(line[end])) end++;
      token.text.assign(line, at, end - at);
      at = end;
      continue;
    }
    at++;
    for (;;) {
      size_t plain = at;
      while (plain < line.size() && line[plain] != '"' && line[plain] != '\\') plain++;
      token.text.append(line, at, plain - at);
      at = plain;
      if (at >= line.size()) {
        *error = "a quoted text is not closed";
        return false;
      }
      char c = line[at++];
      if (c == '"') break;
      if (at >= line.size()) {
        *error = "a backslash ends the line";
        return false;
      }
      char e = line[at++];
      switch (e) {
        case 'n':
          token.text += '\n';
          break;
        case 'r':
          token.text += '\r';
          break;
        case 't':
          token.text += '\t';
          break;
        case '0':
          token.text += '\0';
          break;
        case '\\':
          token.text += '\\';
          break;
        case '"':
          token.text += '"';
          break;
        case 'x': {
          int high = at < line.size() ? HexDigit(line[at]) : -1;
          int low = at + 1 < line.size() ? HexDigit(line[at + 1]) : -1;
          if (high < 0 || low < 0) {
            *error = "\\x needs two hexadecimal digits";
            return false;
          }
          token.text += static_cast<char>(high * 16 + low);
          at += 2;
          break;
        }
        default:
          *error = "unknown escape " + Shown(std::string("\\") + e);
          return false;
      }
    }
  }
  tokens->resize(used);
  return true;
}

bool ParseHexBytes(const std::vector<Token>& tokens, size_t from, std::string* data,
                   std::string* error) {
  for (size_t i = from; i < tokens.size(); i++) {
    const std::string& word = tokens[i].text;
    if (tokens[i].quoted || word.size() % 2 != 0) {
      *error = "'" + Shown(word) + "' is not hexadecimal bytes (two digits each)";
      return false;
    }
    for (size_t at = 0; at < word.size(); at += 2) {
      int high = HexDigit(word[at]);
      int low = HexDigit(word[at + 1]);
      if (high < 0 || low < 0) {
        *error = "'" + Shown(word) + "' is not hexadecimal bytes (two digits each)";
        return false;
      }
      *data += static_cast<char>(high * 16 + low);
    }
  }
  return true;
}

// A record's data from a host file: only a regular file of at most one
// record's worth, so that a folder or a device never passes for data and an
// endless one is never read.
bool ReadHostFile(const std::string& path, std::string* data, std::string* error) {
  uintmax_t size = 0;
  switch (tools::ReadRegularFile(path, kDataMax, data, &size)) {
    case tools::HostFileRead::Ok:
      return true;
    case tools::HostFileRead::Missing:
    case tools::HostFileRead::NotRegular:
      *error = Shown(path) + " is not a regular file";
      return false;
    case tools::HostFileRead::TooLarge:
      *error = "the data has " + std::to_string(size) + " bytes; a record holds at most 65535";
      return false;
    case tools::HostFileRead::ReadError:
      break;
  }
  *error = "cannot read " + Shown(path);
  return false;
}

bool ParseVersion(const std::vector<Token>& tokens, RecordSpec* record, std::string* error) {
  if (tokens.size() != 2) {
    *error = "version takes one MAJOR.MINOR";
    return false;
  }
  const std::string& text = tokens[1].text;
  size_t dot = text.find('.');
  uint32_t major = 0;
  uint32_t minor = 0;
  if (dot == std::string::npos || !ParseNumber(text.substr(0, dot), &major) ||
      !ParseNumber(text.substr(dot + 1), &minor) || major > 255 || minor > 255) {
    *error = "'" + Shown(text) + "' is not MAJOR.MINOR with each part 0..255";
    return false;
  }
  record->gid = kVersionGid;
  record->kind = 'b';
  record->data = std::string(1, '\0') + static_cast<char>(major) + static_cast<char>(minor) + '\0';
  return true;
}

bool ParseRecord(const std::vector<Token>& tokens, const std::string& baseDir, RecordSpec* record,
                 std::string* error) {
  if (tokens.size() < 3) {
    *error = "expected GID KIND then text, hex, file or empty";
    return false;
  }
  if (!ParseNumber(tokens[0].text, &record->gid)) {
    *error = "'" + Shown(tokens[0].text) + "' is not a Gid (decimal or 0x hexadecimal)";
    return false;
  }
  if (!ParseKind(tokens[1].text, &record->kind)) {
    *error = "'" + Shown(tokens[1].text) + "' is not a kind (one character, or a number 1..255)";
    return false;
  }
  const std::string& form = tokens[2].text;
  if (form == "text") {
    if (tokens.size() != 4 || !tokens[3].quoted) {
      *error = "text takes one quoted text";
      return false;
    }
    record->data = tokens[3].text;
  } else if (form == "hex") {
    if (!ParseHexBytes(tokens, 3, &record->data, error)) return false;
  } else if (form == "file") {
    if (tokens.size() != 4) {
      *error = "file takes one path";
      return false;
    }
    std::string path = tokens[3].text;
    if (!path.empty() && path[0] != '/' && !baseDir.empty()) path = baseDir + "/" + path;
    if (!ReadHostFile(path, &record->data, error)) return false;
  } else if (form == "empty") {
    if (tokens.size() != 3) {
      *error = "empty takes nothing more";
      return false;
    }
  } else {
    *error = "'" + Shown(form) + "' is not text, hex, file or empty";
    return false;
  }
  if (record->data.size() > kDataMax) {
    *error = "the data has " + std::to_string(record->data.size()) +
             " bytes; a record holds at most 65535";
    return false;
  }
  return true;
}

}  // namespace

std::string Shown(const std::string& token) { return tools::Echo(token); }

bool ParseNumber(const std::string& text, uint32_t* value) {
  if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0]))) return false;
  bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const char* digits = text.c_str() + (hex ? 2 : 0);
  char* end = nullptr;
  errno = 0;
  unsigned long long parsed = std::strtoull(digits, &end, hex ? 16 : 10);
  if (errno != 0 || *end != 0 || end == digits || parsed > 0xFFFFFFFFULL) return false;
  if (!std::isxdigit(static_cast<unsigned char>(digits[0]))) return false;  // no sign or blank
  *value = static_cast<uint32_t>(parsed);
  return true;
}

bool ParseKind(const std::string& text, uint8_t* kind) {
  if (text.size() == 1) {
    *kind = static_cast<uint8_t>(text[0]);
    return true;
  }
  uint32_t number = 0;
  if (!ParseNumber(text, &number) || number == 0 || number > 255) return false;
  *kind = static_cast<uint8_t>(number);
  return true;
}

DescriptionReader::DescriptionReader(std::istream& in, std::string baseDir)
    : in_(in), baseDir_(std::move(baseDir)) {}

bool DescriptionReader::Next(RecordSpec* record, std::string* error) {
  error->clear();
  while (std::getline(in_, line_)) {
    number_++;
    if (!line_.empty() && line_.back() == '\r') line_.pop_back();
    std::string why;
    if (!Tokenize(line_, &tokens_, &why)) {
      *error = "line " + std::to_string(number_) + ": " + why;
      ReportRepeat(error);
      return false;
    }
    if (tokens_.empty()) continue;
    record->line = number_;
    record->data.clear();
    bool ok = !tokens_[0].quoted && tokens_[0].text == "version"
                  ? ParseVersion(tokens_, record, &why)
                  : ParseRecord(tokens_, baseDir_, record, &why);
    if (!ok) {
      *error = "line " + std::to_string(number_) + ": " + why;
      ReportRepeat(error);
      return false;
    }
    seen_.Add(record->gid, number_);
    return true;
  }
  if (in_.bad()) *error = "line " + std::to_string(number_ + 1) + ": cannot be read";
  ReportRepeat(error);
  return false;
}

void DescriptionReader::ReportRepeat(std::string* error) {
  int line = 0;
  int earlier = 0;
  uint32_t gid = 0;
  if (!seen_.FirstRepeat(&line, &earlier, &gid)) return;
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%08X", gid);
  *error = "line " + std::to_string(line) + ": Gid " + hex + " was given on line " +
           std::to_string(earlier) + " already";
}

// Sorted by Gid in two stable passes of 16 bits, so that each Gid's lines
// stay in order; then every repeat sits right after the line before it.
bool GidLines::FirstRepeat(int* line, int* earlier, uint32_t* gid) {
  std::vector<uint64_t> sorted(pairs_.size());
  std::vector<size_t> start(0x10001);
  for (int shift = 32; shift < 64; shift += 16) {
    const std::vector<uint64_t>& from = shift == 32 ? pairs_ : sorted;
    std::vector<uint64_t>& to = shift == 32 ? sorted : pairs_;
    std::fill(start.begin(), start.end(), 0);
    for (uint64_t pair : from) start[((pair >> shift) & 0xFFFF) + 1]++;
    for (size_t digit = 1; digit < start.size(); digit++) start[digit] += start[digit - 1];
    for (uint64_t pair : from) to[start[(pair >> shift) & 0xFFFF]++] = pair;
  }
  // pairs_ is now sorted by Gid, lines ascending within each; the order the
  // records were added in is not needed again once a repeat is reported.
  bool found = false;
  for (size_t at = 1; at < pairs_.size(); at++) {
    // The second line of a run of one Gid is its first repeat.
    bool second = pairs_[at] >> 32 == pairs_[at - 1] >> 32 &&
                  (at == 1 || pairs_[at - 2] >> 32 != pairs_[at] >> 32);
    int repeat = static_cast<int>(pairs_[at] & 0xFFFFFFFF);
    if (!second || (found && repeat >= *line)) continue;
    found = true;
    *line = repeat;
    *earlier = static_cast<int>(pairs_[at - 1] & 0xFFFFFFFF);
    *gid = static_cast<uint32_t>(pairs_[at] >> 32);
  }
  return found;
}

bool ParseDescription(const std::string& text, const std::string& baseDir,
                      std::vector<RecordSpec>* records, std::string* error) {
  std::istringstream in(text);
  DescriptionReader reader(in, baseDir);
  RecordSpec record;
  while (reader.Next(&record, error)) records->push_back(record);
  return error->empty();
}

}  // namespace idbtool
