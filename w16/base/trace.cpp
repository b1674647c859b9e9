// trace.cpp - the layer's trace channels (W16_TRACE).
//
// W16_TRACE names the areas to trace, comma-separated, or "all". Each traced
// call prints one line "w16 AREA: TEXT" to standard error, so that two runs
// can be compared call by call. Off by default; read once, at first use,
// when a name that is no area gets one warning line (a misspelt area would
// otherwise just trace nothing).
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "w16/layer.h"

namespace w16 {
namespace {

// Every area that the layer's calls trace under.
const char* const kAreas[] = {"file",    "dos",      "profile", "string", "memory",
                              "module",  "resource", "user",    "dialog", "gdi",
                              "display", "script",   "fault"};

bool KnownArea(const std::string& name) {
  for (const char* area : kAreas)
    if (name == area) return true;
  return name == "all";
}

// One line on standard error naming the names of LIST that are no area.
void WarnUnknownAreas(const std::string& list) {
  std::string unknown;
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(',', start);
    if (end == std::string::npos) end = list.size();
    std::string name = list.substr(start, end - start);
    if (!name.empty() && !KnownArea(name)) unknown += (unknown.empty() ? "" : ", ") + name;
    start = end + 1;
  }
  if (unknown.empty()) return;
  std::string known;
  for (const char* area : kAreas) known += std::string(known.empty() ? "" : ", ") + area;
  std::fprintf(stderr, "w16: W16_TRACE: no such area: %s (the areas: %s, or all)\n",
               unknown.c_str(), known.c_str());
}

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
      WarnUnknownAreas(env);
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
