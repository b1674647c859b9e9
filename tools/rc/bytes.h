// bytes.h - the little-endian byte writer of the resource formats: bytes,
// words and double words, and zero-terminated strings.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rc {

struct Bytes {
  std::vector<uint8_t> data;
  void Byte(uint32_t v) { data.push_back(static_cast<uint8_t>(v)); }
  void Word(uint32_t v) {
    Byte(v);
    Byte(v >> 8);
  }
  void Dword(uint32_t v) {
    Word(v);
    Word(v >> 16);
  }
  void Text(const std::string& s) {
    data.insert(data.end(), s.begin(), s.end());
    Byte(0);
  }
};

}  // namespace rc
