// fatal_test.cpp - FatalAppExit shows its box, writes one line and ends the
// process at once with status 3.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "w16/layer.h"
#include "w16/windows.h"

namespace {

// Written by the program's own teardown; FatalAppExit must not run it.
struct Teardown {
  ~Teardown() { std::fprintf(stderr, "teardown ran\n"); }
};

void EndThroughFatalAppExit() {
  static Teardown teardown;
  w16::SetMessageBoxHook([](HWND owner, const char* text, const char* caption, UINT style) {
    std::fprintf(stderr, "box owner=%p caption=[%s] text=[%s] style=0x%04x\n",
                 static_cast<void*>(owner), caption, text, style);
    return IDOK;
  });
  FatalAppExit(0, "Setup cannot continue.");
  std::fprintf(stderr, "returned from FatalAppExit\n");
}

TEST(FatalAppExitDeathTest, ShowsTheBoxAndEndsWithStatus3) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(EndThroughFatalAppExit(), ::testing::ExitedWithCode(3),
              "box owner=\\(nil\\) caption=\\[Application Error\\] text=\\[Setup cannot continue.\\] "
              "style=0x1010\n.*application error: Setup cannot continue.\n$");
}

}  // namespace
