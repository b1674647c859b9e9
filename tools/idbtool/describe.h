// describe.h - the text description of a database that `idbtool make` reads,
// and the number syntax that every idbtool argument shares.
//
// One record a line; blank lines and lines whose first word begins with '#'
// are ignored, and so is the rest of a line from a '#' that starts a word
// outside quotes.
//
//   version MAJOR.MINOR        the version record 0x14000006, kind 'b',
//                              4 bytes: 00 MAJOR MINOR 00 (each 0..255)
//   GID KIND text "TEXT"       the text without a terminating zero; escapes
//                              \n \r \t \0 \\ \" and \xHH
//   GID KIND hex HH HH ...     bytes in hexadecimal; pairs may run together
//   GID KIND file PATH         the bytes of a host file (relative paths from
//                              the description's folder)
//   GID KIND empty             a record of length 0
//
// GID: decimal or 0x hexadecimal, 32 bits. KIND: one character (b, t, p)
// or a number 1..255 written with more than one character (0x62, 98).
// A Gid may appear once; data may be at most 65535 bytes.
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

namespace idbtool {

struct RecordSpec {
  uint32_t gid = 0;
  uint8_t kind = 'b';
  std::string data;
  int line = 0;  // of the description
};

// A word or a quoted text of a description line (escapes resolved): a view
// of the line, or of the reader's resolved quoted texts.
struct DescriptionToken {
  std::string_view text;
  bool quoted = false;
  size_t quotedAt = 0;  // a quoted one: where its text begins in the resolved texts
};

// Each Gid of a description with the line that gave it, 8 bytes a Gid,
// kept in line order and looked through for repeats in one sorted pass.
class GidLines {
 public:
  void Add(uint32_t gid, int line) {
    pairs_.push_back(static_cast<uint64_t>(gid) << 32 | static_cast<uint32_t>(line));
  }
  // The first line (in line order) whose Gid an earlier line gave: true
  // with *LINE, *EARLIER (the first line that gave it) and *GID set.
  bool FirstRepeat(int* line, int* earlier, uint32_t* gid);

 private:
  std::vector<uint64_t> pairs_;  // Gid << 32 | line
};

// Reads a description from IN (a file in BASEDIR) in large blocks, handing
// out one line at a time as a view of the block, so that a long one costs no
// more memory than a block (or its longest line) and its Gids, and a line
// costs no allocation.
class DescriptionReader {
 public:
  DescriptionReader(std::istream& in, std::string baseDir);
  // The next record: true with *RECORD set; false at the end with *ERROR
  // empty, or for a bad line with "line N: ..." in *ERROR.
  bool Next(RecordSpec* record, std::string* error);

 private:
  // When an earlier line repeats a Gid, *ERROR names the first such line.
  void ReportRepeat(std::string* error);
  // The next line without its '\n' (and a '\r' before it); false at the
  // end of the input or when it cannot be read.
  bool NextLine(std::string_view* line);
  std::istream& in_;
  std::string baseDir_;
  std::vector<char> block_;  // input bytes; [begin_, end_) not yet handed out
  size_t begin_ = 0;
  size_t end_ = 0;
  bool ended_ = false;  // the input gives no more
  std::vector<DescriptionToken> tokens_;
  std::string quotedTexts_;  // the current line's quoted texts, escapes resolved
  GidLines seen_;
  int number_ = 0;
};

// The whole of TEXT (read from a file in BASEDIR). On failure gives false
// with "line N: ..." in *error.
bool ParseDescription(const std::string& text, const std::string& baseDir,
                      std::vector<RecordSpec>* records, std::string* error);

// A 32-bit number in decimal or 0x hexadecimal; false for anything else.
bool ParseNumber(std::string_view text, uint32_t* value);

// A kind: one character, or a number 1..255.
bool ParseKind(std::string_view text, uint8_t* kind);

// TOKEN as an error message shows it: control bytes and bytes from 0x7F on
// as \xHH, so that every message stays one line.
std::string Shown(const std::string& token);

}  // namespace idbtool
