// tick.cpp - GetTickCount: milliseconds since the system started.
//
// Rests on the host's monotonic clock; "the system" is this process, whose
// start is taken when the layer is loaded. Like the platform's counter it is
// a DWORD and wraps after 49.7 days.
#include <chrono>

#include "w16/layer.h"

namespace {

const std::chrono::steady_clock::time_point processStart = std::chrono::steady_clock::now();

}  // namespace

// GetTickCount: never fails.
extern "C" DWORD WINAPI GetTickCount(void) {
  auto elapsed = std::chrono::steady_clock::now() - processStart;
  DWORD result = static_cast<DWORD>(
      std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
  W16_TRACE("module", "GetTickCount() = %u", result);
  return result;
}
