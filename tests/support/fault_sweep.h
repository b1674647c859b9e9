// fault_sweep.h - one sweep of a fault over every call of an operation.
//
// The pass is run with the layer's fault plan failing call 1 of the kind,
// then call 2, 3 ... until a pass in which the fault did not fire (the
// operation made fewer calls of that kind): every call has then failed once
// in some pass. Each pass checks its own outcome (success or the documented
// error, and what is on disk still consistent); the sweep adds a test
// failure when it does not end within the limit of passes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "w16/layer.h"

namespace zubtest {

// The plan's name of KIND ("write" for Fault::Write, ...).
const char* FaultName(w16::Fault kind);

// One pass of a sweep: PREPARE runs without faults (it may be empty),
// OPERATION with the fault plan set, CHECK without faults again; CHECK gets
// the plan, to name the pass in its failures.
struct FaultPass {
  std::function<void()> prepare;
  std::function<void()> operation;
  std::function<void(const std::string& plan)> check;
};

// Runs PASS with plan "KIND:N" (or "KIND:N+" when FROMTHENON: that call and
// every later one fail), for N from 1 until a pass in which the fault did
// not fire. Gives the number of passes in which it fired.
uint64_t SweepFault(w16::Fault kind, const FaultPass& pass, bool fromThenOn = false,
                    uint64_t limit = 100000);

}  // namespace zubtest
