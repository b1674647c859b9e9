// reset.cpp - ResetLayer: every module of the layer back to its start.
//
// Modules register a hook at static initialisation (ResetHook); the hooks run
// newest first, so a module is reset before those it was built on.
#include <vector>

#include "w16/layer.h"

namespace w16 {
namespace {

std::vector<void (*)()>& Hooks() {
  static std::vector<void (*)()> hooks;
  return hooks;
}

}  // namespace

ResetHook::ResetHook(void (*reset)()) { Hooks().push_back(reset); }

void ResetLayer() {
  auto& hooks = Hooks();
  for (auto it = hooks.rbegin(); it != hooks.rend(); ++it) (*it)();
}

}  // namespace w16
