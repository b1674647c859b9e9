// driver.cpp - the window system's calls of the display driver
// (user/driver.h): each goes through the table the display folder set, and
// does nothing (no output, no input, no script) without one.
#include "user/driver.h"

#include <unistd.h>

#include <cstdlib>

namespace w16 {
namespace {

const DisplayDriver*& Driver() {
  static const DisplayDriver* driver = nullptr;
  return driver;
}

}  // namespace

void SetDisplayDriver(const DisplayDriver* driver) { Driver() = driver; }

DisplayKind ActiveDisplay() {
  const DisplayDriver* d = Driver();
  return d != nullptr && d->kind != nullptr ? d->kind() : DisplayKind::Headless;
}

void DisplayPresent() {
  const DisplayDriver* d = Driver();
  if (d != nullptr && d->present != nullptr) d->present();
}

bool DisplayPollInput(InputEvent* event) {
  const DisplayDriver* d = Driver();
  return d != nullptr && d->poll != nullptr && d->poll(event);
}

bool DisplayWaitInput(InputEvent* event, int timeoutMs) {
  const DisplayDriver* d = Driver();
  return d != nullptr && d->wait != nullptr && d->wait(event, timeoutMs);
}

void DisplayBell() {
  const DisplayDriver* d = Driver();
  if (d != nullptr && d->bell != nullptr) d->bell();
}

bool ScriptAtWait() {
  const DisplayDriver* d = Driver();
  return d != nullptr && d->scriptAtWait != nullptr && d->scriptAtWait();
}

void ScriptAtPump() {
  const DisplayDriver* d = Driver();
  if (d != nullptr && d->scriptAtPump != nullptr) d->scriptAtPump();
}

void StopRun(int status, const std::string& why) {
  const DisplayDriver* d = Driver();
  if (d != nullptr && d->stopRun != nullptr) d->stopRun(status, why);
  // Without a display driver there is no one to tell but standard error.
  std::string line = "w16: " + why + "\n";
  ssize_t ignored = ::write(2, line.data(), line.size());
  (void)ignored;
  std::_Exit(status);
}

}  // namespace w16
