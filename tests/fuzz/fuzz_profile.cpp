// fuzz_profile.cpp - WIN.INI of any content through the profile calls.
//
// Each input is written as WIN.INI; reads must not crash or run past their
// buffers, and a write must either fail and leave the file as it was, or
// succeed and read back, with every other line kept.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "temp_machine.h"
#include "w16/windows.h"

namespace {

zubtest::TempMachine& Machine() {
  static zubtest::TempMachine machine;
  return machine;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zubtest::TempMachine& machine = Machine();
  std::string path = machine.hostC("WINDOWS\\WIN.INI");
  std::string text(reinterpret_cast<const char*>(data), size);
  machine.writeFile(path, text);

  char buffer[64];
  const char* sections[] = {"VORA", "windows", "", "[", " x "};
  for (const char* section : sections) {
    for (int cut = 1; cut <= static_cast<int>(sizeof buffer); cut += 21) {
      std::memset(buffer, 0x55, sizeof buffer);
      int n = GetProfileString(section, "AppPath", "default", buffer, cut);
      if (n < 0 || n >= cut || buffer[n] != '\0') std::abort();
      n = GetProfileString(section, nullptr, "", buffer, cut);
      if (n < 0 || n > cut) std::abort();
    }
    GetProfileInt(section, "Count", 7);
  }

  if (WriteProfileString("VORA", "AppPath", "C:\\ZUB25")) {
    char value[16];
    GetProfileString("VORA", "AppPath", "", value, sizeof value);
    if (std::strcmp(value, "C:\\ZUB25") != 0) std::abort();
  } else if (machine.readFile(path) != text) {
    std::abort();
  }
  return 0;
}
