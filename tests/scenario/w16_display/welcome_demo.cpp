// welcome_demo.cpp - shows a plain maximized top-level window and over it
// one dialog of the program's resources through DialogBox (201, the Welcome
// dialog, unless the command line names another id), then prints
// "result N" on standard output and exits 0 (a test program, so it may
// use the host's stdio). Commands 400-499 end the dialog; the system
// menu's Close gives 406, as in the program's own dialogs. The program's
// gauge class is registered first, for the progress dialogs that hold one.
#include <w16/windows.h>

#include <cstdio>

#include "ui/gauge.h"

static BOOL CALLBACK DemoDialogProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITDIALOG) return TRUE;
  if (msg == WM_COMMAND && wParam >= 400 && wParam <= 499) {
    EndDialog(dlg, wParam);
    return TRUE;
  }
  if (msg == WM_SYSCOMMAND && wParam == SC_CLOSE) {
    EndDialog(dlg, 406);
    return TRUE;
  }
  return FALSE;
}

int PASCAL WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow) {
  int id = 0;
  for (const char* p = lpCmdLine; *p >= '0' && *p <= '9'; ++p) id = id * 10 + (*p - '0');
  if (id == 0) id = 201;
  WNDCLASS gauge = {};
  gauge.style = CS_HREDRAW | CS_VREDRAW;
  gauge.lpfnWndProc = GaugeWndProc;
  gauge.cbWndExtra = GAUGE_EXTRA_BYTES;
  gauge.hInstance = hInstance;
  gauge.hCursor = LoadCursor(NULL, IDC_ARROW);
  gauge.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
  gauge.lpszClassName = GAUGE_CLASS;
  RegisterClass(&gauge);
  HWND frame = CreateWindow("static", "Demo", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CW_USEDEFAULT, 0,
                            CW_USEDEFAULT, 0, NULL, NULL, hInstance, NULL);
  ShowWindow(frame, SW_SHOWMAXIMIZED);
  UpdateWindow(frame);
  int result = DialogBox(hInstance, MAKEINTRESOURCE(id), frame, DemoDialogProc);
  std::printf("result %d\n", result);
  std::fflush(stdout);
  DestroyWindow(frame);
  return 0;
}
