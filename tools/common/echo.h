// echo.h - how the tools show a piece of their input in an error message:
// control bytes and bytes from 0x7F on as \xHH, so that one error is always
// one line.
#pragma once

#include <cstdio>
#include <string>

namespace tools {

inline std::string Echo(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

}  // namespace tools
