// entry_probe.cpp - a program behind the layer's entry that reports what its
// WinMain was given, for the entry tests.
//
//   w16_entry_probe ARGS...   prints the handles and the command line
//   w16_entry_probe hold      the same, then holds its instance until its
//                             standard input ends
// Its exit status is the length of the command line, so that the test sees
// WinMain's result come out of the process.
#include <cstdio>
#include <cstring>

#include "w16/windows.h"

int PASCAL WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow) {
  std::printf("instance=%d previous=%d show=%d\n", hInstance != NULL, hPrevInstance != NULL, nCmdShow);
  std::printf("line=[%s]\n", lpCmdLine);
  char name[144];
  std::printf("file=%s\n", GetModuleFileName(hInstance, name, sizeof name) > 0 ? name : "(none)");
  std::fflush(stdout);
  if (std::strcmp(lpCmdLine, "hold") == 0)
    while (std::getchar() != EOF) {
    }
  return lstrlen(lpCmdLine);
}
