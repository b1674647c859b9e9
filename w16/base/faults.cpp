// faults.cpp - failures on purpose, for tests that sweep a fault over a run.
//
// Every host call of the layer that can fail on the platform asks
// FaultHits(kind) first; when the plan says so, the call fails the way the
// platform fails it (the caller decides how). The plan comes from W16_FAULTS
// at start-up or from SetFaultPlan.
//
// For sweeps over a whole run, two more variables are read at start-up:
// W16_FAULT_COUNTS=FILE gets one line "KIND CALLS" per kind when the layer is
// reset (for a program: at its end), and W16_KILL=KIND:N ends the process
// with SIGKILL as the Nth call of KIND begins, as a power loss would.
#include <array>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <string>

#include "w16/layer.h"

namespace w16 {
namespace {

constexpr size_t kKinds = static_cast<size_t>(Fault::Count_);
const char* const kKindNames[kKinds] = {"alloc", "open", "read", "write", "seek",
                                        "close", "meta", "load", "window"};

struct FaultRule {
  uint64_t at = 0;       // the call number that fails; 0 for none
  bool onward = false;   // every call from `at` on fails
};

struct FaultState {
  std::array<FaultRule, kKinds> rules{};
  std::array<uint64_t, kKinds> calls{};  // calls counted since the plan was set
  bool environmentRead = false;
  size_t killKind = kKinds;  // W16_KILL: the kind whose call KILLAT ends the process
  uint64_t killAt = 0;
  std::string countsFile;    // W16_FAULT_COUNTS
};

// KIND:N into *kind and *n; false when it is not one.
bool ParseKindCall(const std::string& item, size_t* kind, uint64_t* n, bool* onward,
                   std::string* error) {
  size_t colon = item.find(':');
  if (colon == std::string::npos) {
    if (error) *error = "fault '" + item + "' has no ':N'";
    return false;
  }
  std::string name = item.substr(0, colon);
  std::string count = item.substr(colon + 1);
  *kind = kKinds;
  for (size_t i = 0; i < kKinds; ++i)
    if (name == kKindNames[i]) *kind = i;
  if (*kind == kKinds) {
    if (error) *error = "unknown fault kind '" + name + "'";
    return false;
  }
  *onward = !count.empty() && count.back() == '+';
  if (*onward) count.pop_back();
  char* rest = nullptr;
  *n = std::strtoull(count.c_str(), &rest, 10);
  if (count.empty() || *rest != '\0' || *n == 0) {
    if (error) *error = "fault '" + item + "' needs a call number from 1";
    return false;
  }
  return true;
}

void ReadKillAndCounts(FaultState* state) {
  if (const char* env = std::getenv("W16_FAULT_COUNTS")) state->countsFile = env;
  const char* kill = std::getenv("W16_KILL");
  if (kill == nullptr || *kill == '\0') return;
  std::string error;
  size_t kind;
  uint64_t n;
  bool onward;
  if (!ParseKindCall(kill, &kind, &n, &onward, &error) || onward) {
    std::fprintf(stderr, "w16: W16_KILL ignored: %s\n",
                 onward ? "it takes KIND:N without '+'" : error.c_str());
    return;
  }
  state->killKind = kind;
  state->killAt = n;
}

FaultState& State() {
  static FaultState state;
  if (!state.environmentRead) {
    state.environmentRead = true;
    ReadKillAndCounts(&state);
    if (const char* env = std::getenv("W16_FAULTS")) {
      std::string error;
      if (!SetFaultPlan(env, &error))
        std::fprintf(stderr, "w16: W16_FAULTS ignored: %s\n", error.c_str());
    }
  }
  return state;
}

void WriteCounts(const FaultState& state) {
  if (state.countsFile.empty()) return;
  FILE* out = std::fopen(state.countsFile.c_str(), "w");
  if (out == nullptr) {
    std::fprintf(stderr, "w16: cannot write the fault counts to %s\n", state.countsFile.c_str());
    return;
  }
  for (size_t i = 0; i < kKinds; ++i)
    std::fprintf(out, "%s %llu\n", kKindNames[i], static_cast<unsigned long long>(state.calls[i]));
  std::fclose(out);
}

void ResetFaults() {
  FaultState& state = State();
  WriteCounts(state);
  state.rules = {};
  state.calls = {};
}

ResetHook resetFaults(ResetFaults);

}  // namespace

bool SetFaultPlan(const std::string& plan, std::string* error) {
  std::array<FaultRule, kKinds> rules{};
  size_t start = 0;
  while (start < plan.size()) {
    size_t end = plan.find(',', start);
    if (end == std::string::npos) end = plan.size();
    std::string item = plan.substr(start, end - start);
    start = end + 1;
    if (item.empty()) continue;
    size_t kind;
    FaultRule rule;
    if (!ParseKindCall(item, &kind, &rule.at, &rule.onward, error)) return false;
    rules[kind] = rule;
  }
  FaultState& state = State();
  state.rules = rules;
  state.calls = {};
  return true;
}

bool FaultHits(Fault kind) {
  FaultState& state = State();
  size_t i = static_cast<size_t>(kind);
  uint64_t call = ++state.calls[i];
  if (i == state.killKind && call == state.killAt) std::raise(SIGKILL);
  const FaultRule& rule = state.rules[i];
  if (rule.at == 0) return false;
  bool hit = rule.onward ? call >= rule.at : call == rule.at;
  if (hit) W16_TRACE("fault", "%s call %llu fails on purpose", kKindNames[i],
                     static_cast<unsigned long long>(call));
  return hit;
}

uint64_t FaultCalls(Fault kind) { return State().calls[static_cast<size_t>(kind)]; }

}  // namespace w16
