// fault_sweep.cpp - the sweep of fault_sweep.h, on the layer's fault plan.
#include "fault_sweep.h"

#include <gtest/gtest.h>

namespace zubtest {

const char* FaultName(w16::Fault kind) {
  // In the order of the enum.
  static const char* const kNames[] = {"alloc", "open", "read", "write", "seek",
                                       "close", "meta", "load", "window"};
  static_assert(sizeof kNames / sizeof kNames[0] == static_cast<size_t>(w16::Fault::Count_),
                "a name for every kind of fault");
  return kNames[static_cast<size_t>(kind)];
}

uint64_t SweepFault(w16::Fault kind, const FaultPass& pass, bool fromThenOn, uint64_t limit) {
  for (uint64_t call = 1;; ++call) {
    std::string plan =
        std::string(FaultName(kind)) + ":" + std::to_string(call) + (fromThenOn ? "+" : "");
    if (pass.prepare) pass.prepare();
    std::string error;
    if (!w16::SetFaultPlan(plan, &error)) {
      ADD_FAILURE() << plan << ": " << error;
      return call - 1;
    }
    pass.operation();
    // Fewer than CALL calls of this kind mean the failing one was never reached. An operation with
    // 3 writes fires in passes 1 to 3, and pass 4 ends the sweep with 3.
    bool fired = w16::FaultCalls(kind) >= call;
    w16::SetFaultPlan("", &error);
    // Runs in the unfired last pass too, so it must also accept a plain success.
    pass.check(plan);
    if (!fired) return call - 1;
    // Reached only after a pass that fired: with a limit of 3, an operation making exactly 3 calls
    // is already reported here.
    if (call >= limit) {
      ADD_FAILURE() << "the sweep of " << FaultName(kind) << " faults did not end within " << limit
                    << " passes";
      return call;
    }
  }
}

}  // namespace zubtest
