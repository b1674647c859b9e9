// fuzz_rc.cpp - resource scripts of any content through the resource
// compiler. Each input either compiles, and then its table source can be
// made and every dialog template it produced reads back to its end, or
// fails with one "fuzz.rc:LINE: message" line. Files that a script names are
// read from the program's resource folder, so that the real script compiles
// whole and its icon and bitmap are read too.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "rc.h"

namespace {

// Walks a dialog template as the layer reads it; false when it runs short.
bool TemplateReadsBack(const std::vector<uint8_t>& b) {
  size_t at = 0;
  auto take = [&](size_t n) { return (at += n) <= b.size(); };
  auto text = [&]() {
    while (at < b.size())
      if (b[at++] == 0) return true;
    return false;
  };
  if (!take(4)) return false;
  uint32_t style = b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24;
  unsigned count = b[at];
  if (!take(1) || !take(8) || !text() || !text() || !text()) return false;
  if ((style & 0x40) && (!take(2) || !text())) return false;
  for (unsigned i = 0; i < count; i++) {
    if (!take(14) || at >= b.size()) return false;
    if (b[at] >= 0x80) {
      at++;
    } else if (!text()) {
      return false;
    }
    if (at >= b.size()) return false;
    if (b[at] == 0xFF) {
      if (!take(3)) return false;
    } else if (!text()) {
      return false;
    }
    if (!take(1)) return false;
  }
  return at == b.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string script(reinterpret_cast<const char*>(data), size);
  std::vector<rc::Resource> resources;
  std::string error;
  if (!rc::CompileText(script, "fuzz.rc", ZUB_SOURCE_DIR "/src/res", &resources, &error)) {
    if (error.compare(0, 8, "fuzz.rc:") != 0 || error.find('\n') != std::string::npos) std::abort();
    return 0;
  }
  for (const rc::Resource& r : resources)
    if (r.type == 5 && !TemplateReadsBack(r.data)) std::abort();
  if (rc::TableSource(resources, "fuzz.rc").empty()) std::abort();
  return 0;
}
