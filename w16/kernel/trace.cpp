// trace.cpp - the layer's trace channels (W16_TRACE).
//
// W16_TRACE names the areas to trace, comma-separated, or "all". Each traced
// call prints one line "w16 AREA: TEXT" to standard error, so that two runs
// can be compared call by call. Off by default; read once, at first use.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "w16/layer.h"

namespace w16 {
namespace {

struct TraceState {
  bool read = false;  // W16_TRACE has been read
  bool all = false;   // "all" was given
  std::string areas;  // ",a,b," for a quick search
};

TraceState& State() {
  static TraceState state;
  if (!state.read) {
    state.read = true;
    const char* env = std::getenv("W16_TRACE");
    if (env != nullptr) {
      state.areas = std::string(",") + env + ",";
      state.all = state.areas.find(",all,") != std::string::npos;
    }
  }
  return state;
}

}  // namespace

bool TraceEnabled(const char* area) {
  const TraceState& state = State();
  if (state.all) return true;
  if (state.areas.empty()) return false;
  return state.areas.find(std::string(",") + area + ",") != std::string::npos;
}

void TraceLine(const char* area, const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  std::fprintf(stderr, "w16 %s: %s\n", area, text);
}

}  // namespace w16
