// content.cpp - the generated contents of content.h.
#include "content.h"

#include <cstdint>

namespace zubtest {

std::string MixedContent(size_t size, unsigned seed) {
  std::string out;
  // One pass adds at most 420 + 2000 + 3000 = 5420 bytes, so the overshoot past SIZE fits without
  // a reallocation.
  out.reserve(size + 8000);
  uint32_t state = seed * 2654435761u + 7;
  while (out.size() < size) {
    for (int i = 0; i < 20; ++i)
      out += "node " + std::to_string(out.size() % 9973) + ";MAIL;NEWS\r\n";
    for (int i = 0; i < 2000; ++i) {
      state = state * 1103515245u + 12345u;
      // The top byte, because this generator's low bits repeat after short periods.
      out += static_cast<char>(state >> 24);
    }
    out.append(3000, static_cast<char>(seed));
  }
  out.resize(size);
  return out;
}

}  // namespace zubtest
