// describe.cpp - the reader of the text description of describe.h.
#include "describe.h"

#include "../common/echo.h"
#include "../common/hostfile.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace idbtool {
namespace {

constexpr uint32_t kVersionGid = 0x14000006;
constexpr size_t kDataMax = 65535;
constexpr size_t kBlockSize = 1 << 20;  // bytes of the description read at a time

using Token = DescriptionToken;

// Each byte's value as a hexadecimal digit, -1 for the others.
struct HexDigits {
  int8_t value[256];
  constexpr HexDigits() : value() {
    for (int c = 0; c < 256; c++)
      value[c] = static_cast<int8_t>(c >= '0' && c <= '9'   ? c - '0'
                                     : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                     : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                            : -1);
  }
};
constexpr HexDigits kHexDigits;

int HexDigit(char c) { return kHexDigits.value[static_cast<unsigned char>(c)]; }

// The blanks of the C locale, as std::isspace has them, without its call.
bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Splits LINE into words and quoted strings. A word is a view of LINE; a
// quoted string's text, escapes resolved, goes to QUOTED, and its token is
// pointed there once the line is done (QUOTED may move while it grows).
// TOKENS and QUOTED are reused from line to line, so a line allocates
// nothing once they have grown. With HEXTAIL, a line whose third word is
// "hex" (and whose first is not "version") stops there, with *HEXTAIL where
// its bytes begin, for DecodeHexTail; otherwise *HEXTAIL is npos.
bool Tokenize(std::string_view line, std::vector<Token>* tokens, std::string* quoted,
              std::string* error, size_t* hexTail) {
  size_t at = 0;
  size_t used = 0;
  quoted->clear();
  if (hexTail != nullptr) *hexTail = std::string_view::npos;
  while (at < line.size()) {
    if (hexTail != nullptr && used == 3 && !(*tokens)[2].quoted && (*tokens)[2].text == "hex" &&
        ((*tokens)[0].quoted || (*tokens)[0].text != "version")) {
      *hexTail = at;
      break;
    }
    if (IsBlank(line[at])) {
      at++;
      continue;
    }
    if (line[at] == '#') break;
    if (used == tokens->size()) tokens->emplace_back();
    Token& token = (*tokens)[used++];
    token.quoted = line[at] == '"';
    if (!token.quoted) {
      size_t end = at;
      while (end < line.size() && !IsBlank(line[end])) end++;
      token.text = line.substr(at, end - at);
      at = end;
      continue;
    }
    size_t from = quoted->size();
    at++;
    for (;;) {
      // The plain run up to the closing quote or the next escape.
      const char* from = line.data() + at;
      const char* end = line.data() + line.size();
      const char* close = static_cast<const char*>(std::memchr(from, '"', end - from));
      const char* limit = close != nullptr ? close : end;
      const char* escape = static_cast<const char*>(std::memchr(from, '\\', limit - from));
      size_t plain = static_cast<size_t>((escape != nullptr ? escape : limit) - line.data());
      quoted->append(line.data() + at, plain - at);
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
          *quoted += '\n';
          break;
        case 'r':
          *quoted += '\r';
          break;
        case 't':
          *quoted += '\t';
          break;
        case '0':
          *quoted += '\0';
          break;
        case '\\':
          *quoted += '\\';
          break;
        case '"':
          *quoted += '"';
          break;
        case 'x': {
          int high = at < line.size() ? HexDigit(line[at]) : -1;
          int low = at + 1 < line.size() ? HexDigit(line[at + 1]) : -1;
          if (high < 0 || low < 0) {
            *error = "\\x needs two hexadecimal digits";
            return false;
          }
          *quoted += static_cast<char>(high * 16 + low);
          at += 2;
          break;
        }
        default:
          *error = "unknown escape " + Shown(std::string("\\") + e);
          return false;
      }
    }
    // Where the text lies in QUOTED, until QUOTED stops moving.
    token.text = std::string_view(nullptr, quoted->size() - from);
    token.quotedAt = from;
  }
  tokens->resize(used);
  for (Token& token : *tokens)
    if (token.quoted) token.text = std::string_view(quoted->data() + token.quotedAt, token.text.size());
  return true;
}

// The bytes of a hex line's words from TAIL on, when they are nothing but
// words of hexadecimal pairs up to the end of the line or a comment: then
// appended to DATA, as ParseHexBytes over their tokens would. False for any
// other text (DATA then undefined), which the tokens and ParseHexBytes then
// judge with their messages.
bool DecodeHexTail(std::string_view tail, std::string* data) {
  size_t at = data->size();
  data->resize(at + tail.size() / 2);
  char* out = data->data() + at;
  const char* next = tail.data();
  const char* end = next + tail.size();
  while (next < end) {
    if (IsBlank(*next)) {
      next++;
      continue;
    }
    if (*next == '#') break;
    do {
      int high = HexDigit(*next);
      int low = end - next >= 2 ? HexDigit(next[1]) : -1;
      if ((high | low) < 0) return false;
      *out++ = static_cast<char>(high * 16 + low);
      next += 2;
    } while (next < end && !IsBlank(*next));
  }
  data->resize(static_cast<size_t>(out - data->data()));
  return true;
}

// DATA grows once, by the bytes of every word, and the digits are written
// into it in place.
bool ParseHexBytes(const std::vector<Token>& tokens, size_t from, std::string* data,
                   std::string* error) {
  size_t digits = 0;
  for (size_t i = from; i < tokens.size(); i++) digits += tokens[i].text.size();
  size_t at = data->size();
  data->resize(at + digits / 2);
  char* out = data->data() + at;
  for (size_t i = from; i < tokens.size(); i++) {
    std::string_view word = tokens[i].text;
    bool bad = tokens[i].quoted || word.size() % 2 != 0;
    for (size_t digit = 0; !bad && digit < word.size(); digit += 2) {
      int high = HexDigit(word[digit]);
      int low = HexDigit(word[digit + 1]);
      bad = high < 0 || low < 0;
      *out++ = static_cast<char>(high * 16 + low);
    }
    if (bad) {
      *error = "'" + Shown(std::string(word)) + "' is not hexadecimal bytes (two digits each)";
      return false;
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
  std::string_view text = tokens[1].text;
  size_t dot = text.find('.');
  uint32_t major = 0;
  uint32_t minor = 0;
  if (dot == std::string_view::npos || !ParseNumber(text.substr(0, dot), &major) ||
      !ParseNumber(text.substr(dot + 1), &minor) || major > 255 || minor > 255) {
    *error = "'" + Shown(std::string(text)) + "' is not MAJOR.MINOR with each part 0..255";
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
    *error = "'" + Shown(std::string(tokens[0].text)) + "' is not a Gid (decimal or 0x hexadecimal)";
    return false;
  }
  if (!ParseKind(tokens[1].text, &record->kind)) {
    *error = "'" + Shown(std::string(tokens[1].text)) + "' is not a kind (one character, or a number 1..255)";
    return false;
  }
  std::string_view form = tokens[2].text;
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
    std::string path(tokens[3].text);
    if (!path.empty() && path[0] != '/' && !baseDir.empty()) path = baseDir + "/" + path;
    if (!ReadHostFile(path, &record->data, error)) return false;
  } else if (form == "empty") {
    if (tokens.size() != 3) {
      *error = "empty takes nothing more";
      return false;
    }
  } else {
    *error = "'" + Shown(std::string(form)) + "' is not text, hex, file or empty";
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

// By hand rather than through strtoull, which would also take a second
// "0x" after the first, and costs a copy to terminate the text.
bool ParseNumber(std::string_view text, uint32_t* value) {
  bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  size_t at = hex ? 2 : 0;
  uint64_t parsed = 0;
  if (at == text.size()) return false;
  for (; at < text.size(); at++) {
    int digit = hex ? HexDigit(text[at]) : text[at] >= '0' && text[at] <= '9' ? text[at] - '0' : -1;
    if (digit < 0) return false;
    parsed = parsed * (hex ? 16 : 10) + static_cast<uint64_t>(digit);
    if (parsed > 0xFFFFFFFFULL) return false;
  }
  *value = static_cast<uint32_t>(parsed);
  return true;
}

bool ParseKind(std::string_view text, uint8_t* kind) {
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
    : in_(in), baseDir_(std::move(baseDir)), block_(kBlockSize) {}

bool DescriptionReader::NextLine(std::string_view* line) {
  for (;;) {
    const char* start = block_.data() + begin_;
    const char* newline = static_cast<const char*>(std::memchr(start, '\n', end_ - begin_));
    if (newline != nullptr || (ended_ && begin_ < end_ && !in_.bad())) {
      size_t length = newline != nullptr ? static_cast<size_t>(newline - start) : end_ - begin_;
      begin_ += newline != nullptr ? length + 1 : length;
      if (length != 0 && start[length - 1] == '\r') length--;
      *line = std::string_view(start, length);
      return true;
    }
    if (ended_) return false;
    // No whole line left: what is left moves to the front, and the block
    // grows when one line fills it.
    size_t rest = end_ - begin_;
    std::memmove(block_.data(), start, rest);
    begin_ = 0;
    end_ = rest;
    if (end_ == block_.size()) block_.resize(block_.size() * 2);
    in_.read(block_.data() + end_, static_cast<std::streamsize>(block_.size() - end_));
    end_ += static_cast<size_t>(in_.gcount());
    ended_ = !in_;
  }
}

bool DescriptionReader::Next(RecordSpec* record, std::string* error) {
  std::string_view line;
  error->clear();
  while (NextLine(&line)) {
    number_++;
    std::string why;
    // A hex line's bytes are decoded straight from the line; one with
    // anything else among them is tokenized whole.
    size_t hexTail = std::string_view::npos;
    bool tokenized = Tokenize(line, &tokens_, &quotedTexts_, &why, &hexTail);
    record->data.clear();
    if (tokenized && hexTail != std::string_view::npos &&
        !DecodeHexTail(line.substr(hexTail), &record->data)) {
      record->data.clear();
      tokenized = Tokenize(line, &tokens_, &quotedTexts_, &why, nullptr);
    }
    if (!tokenized) {
      *error = "line " + std::to_string(number_) + ": " + why;
      ReportRepeat(error);
      return false;
    }
    if (tokens_.empty()) continue;
    record->line = number_;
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
