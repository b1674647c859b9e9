/*
 * winmain.cpp - the program's entry: WinMain hands the run to SetupRun.
 * The show state is not used; the frame window decides how it is shown.
 */
#include "app/app.h"

int PASCAL WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow) {
  return SetupRun(hInstance, hPrevInstance, lpCmdLine);
}
