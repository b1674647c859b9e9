// faults.cpp - failures on purpose, for tests that sweep a fault over a run.
//
// Every host call of the layer that can fail on the platform asks
// FaultHits(kind) first; when the plan says so, the call fails the way the
// platform fails it (the caller decides how). The plan comes from W16_FAULTS
// at start-up or from SetFaultPlan.
#include <array>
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
};

FaultState& State() {
  static FaultState state;
  if (!state.environmentRead) {
    state.environmentRead = true;
    if (const char* env = std::getenv("W16_FAULTS")) {
      std::string error;
      if (!SetFaultPlan(env, &error))
        std::fprintf(stderr, "w16: W16_FAULTS ignored: %s\n", error.c_str());
    }
  }
  return state;
}

void ResetFaults() {
  FaultState& state = State();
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
    size_t colon = item.find(':');
    if (colon == std::string::npos) {
      if (error) *error = "fault '" + item + "' has no ':N'";
      return false;
    }
    std::string name = item.substr(0, colon);
    std::string count = item.substr(colon + 1);
    size_t kind = kKinds;
    for (size_t i = 0; i < kKinds; ++i)
      if (name == kKindNames[i]) kind = i;
    if (kind == kKinds) {
      if (error) *error = "unknown fault kind '" + name + "'";
      return false;
    }
    FaultRule rule;
    if (!count.empty() && count.back() == '+') {
      rule.onward = true;
      count.pop_back();
    }
    char* rest = nullptr;
    unsigned long long n = std::strtoull(count.c_str(), &rest, 10);
    if (count.empty() || *rest != '\0' || n == 0) {
      if (error) *error = "fault '" + item + "' needs a call number from 1";
      return false;
    }
    rule.at = n;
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
  const FaultRule& rule = state.rules[i];
  if (rule.at == 0) return false;
  bool hit = rule.onward ? call >= rule.at : call == rule.at;
  if (hit) W16_TRACE("fault", "%s call %llu fails on purpose", kKindNames[i],
                     static_cast<unsigned long long>(call));
  return hit;
}

uint64_t FaultCalls(Fault kind) { return State().calls[static_cast<size_t>(kind)]; }

}  // namespace w16
