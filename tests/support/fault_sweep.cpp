// fault_sweep.cpp - the sweep of fault_sweep.h, on the layer's fault plan.
#include "fault_sweep.h"

#include <gtest/gtest.h>

namespace zubtest {

const char* FaultName(w16::Fault kind) {
  switch (kind) {
    case w16::Fault::Alloc: return "alloc";
    case w16::Fault::Open: return "open";
    case w16::Fault::Read: return "read";
    case w16::Fault::Write: return "write";
    case w16::Fault::Seek: return "seek";
    case w16::Fault::Close: return "close";
    case w16::Fault::Meta: return "meta";
    case w16::Fault::Load: return "load";
    case w16::Fault::Window: return "window";
    case w16::Fault::Count_: break;
  }
  return "?";
}

uint64_t SweepFault(w16::Fault kind, const FaultPass& pass, bool fromThenOn, uint64_t limit) {
  for (uint64_t call = 1;; ++call) {
    std::string plan = std::string(FaultName(kind)) + ":" + std::to_string(call) + (fromThenOn ? "+" : "");
    if (pass.prepare) pass.prepare();
    std::string error;
    if (!w16::SetFaultPlan(plan, &error)) {
      ADD_FAILURE() << plan << ": " << error;
      return call - 1;
    }
    pass.operation();
    bool fired = w16::FaultCalls(kind) >= call;
    w16::SetFaultPlan("", &error);
    pass.check(plan);
    if (!fired) return call - 1;
    if (call >= limit) {
      ADD_FAILURE() << "the sweep of " << FaultName(kind) << " faults did not end within " << limit
                    << " passes";
      return call;
    }
  }
}

}  // namespace zubtest
