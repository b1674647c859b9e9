// le.h - the little-endian words and double words of the formats that
// tests build and take apart by hand (the package, the record database,
// resources): one definition for every test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zubtest {

// Appends the low 16 bits of VALUE, low byte first.
inline void PutWord(std::string& out, uint32_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

// Appends VALUE, low byte first.
inline void PutDword(std::string& out, uint32_t value) {
  PutWord(out, value & 0xFFFF);
  PutWord(out, value >> 16);
}

// The word and double word at AT; the caller sees that they lie inside BYTES.
inline uint32_t GetWord(const std::string& bytes, size_t at) {
  return static_cast<uint8_t>(bytes[at]) |
         static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 8;
}

inline uint32_t GetDword(const std::string& bytes, size_t at) {
  return GetWord(bytes, at) | GetWord(bytes, at + 2) << 16;
}

}  // namespace zubtest
