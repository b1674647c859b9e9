// sizes.h - the record counts a database benchmark runs at: those on its
// command line, or 100,000, 1,000,000 and 4,000,000.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace bench {

// False, with the usage on standard error, when an argument is not a count
// of 1..MOST.
inline bool RecordCounts(int argc, char** argv, const char* name, unsigned long most,
                         std::vector<uint32_t>* sizes) {
  for (int i = 1; i < argc; i++) {
    char* end = nullptr;
    unsigned long value = std::strtoul(argv[i], &end, 10);
    if (*end != 0 || value == 0 || value > most) {
      std::fprintf(stderr, "usage: %s [RECORDS ...] (each 1..%lu)\n", name, most);
      return false;
    }
    sizes->push_back(static_cast<uint32_t>(value));
  }
  if (sizes->empty()) *sizes = {100000, 1000000, 4000000};
  return true;
}

}  // namespace bench
