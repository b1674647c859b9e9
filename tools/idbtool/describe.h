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
#include <string>
#include <vector>

namespace idbtool {

struct RecordSpec {
  uint32_t gid = 0;
  uint8_t kind = 'b';
  std::string data;
  int line = 0;  // of the description
};

// Parses TEXT (read from a file in BASEDIR). On failure gives false with
// "line N: ..." in *error.
bool ParseDescription(const std::string& text, const std::string& baseDir,
                      std::vector<RecordSpec>* records, std::string* error);

// A 32-bit number in decimal or 0x hexadecimal; false for anything else.
bool ParseNumber(const std::string& text, uint32_t* value);

// A kind: one character, or a number 1..255.
bool ParseKind(const std::string& text, uint8_t* kind);

// TOKEN as an error message shows it: control bytes and bytes from 0x7F on
// as \xHH, so that every message stays one line.
std::string Shown(const std::string& token);

}  // namespace idbtool
