// testlib.cpp - a small library built against the layer, loaded by the
// library tests. Its calls of the layer resolve in the test program, as a
// library's imports from KERNEL do.
#include "w16/windows.h"

extern "C" EXPORT int TestVariant(void) { return TESTLIB_VARIANT; }

// Uses the layer: the length of a string, through a global block.
extern "C" EXPORT int TestLength(LPCSTR text) {
  HGLOBAL block = GlobalAlloc(GHND, 256);
  if (block == NULL) return -1;
  LPSTR copy = static_cast<LPSTR>(GlobalLock(block));
  lstrcpy(copy, text);
  int length = lstrlen(copy);
  GlobalUnlock(block);
  GlobalFree(block);
  return length;
}
