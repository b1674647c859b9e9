// welcome_demo.cpp - shows a plain maximized top-level window and over it
// one dialog of the program's resources through DialogBox (201, the Welcome
// dialog, unless the command line names another id), then prints
// "result N" on standard output and exits 0 (a test program, so it may
// use the host's stdio). Commands 400-499 end the dialog; the system
// menu's Close gives 406, as in the program's own dialogs. The program's
// gauge class is registered first, for the progress dialogs that hold one.
// With the word "pump" after the id, a progress dialog (200, 202, 210) is
// opened with CreateDialog instead and kept up to date for about four seconds while the messages are
// pumped, as the program does: a directory a step in 202, a file name and the
// gauge in 200 and 210. A command 400-499 pressed meanwhile ends it
// ("result N"); otherwise "result 0".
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

static int gModelessCommand;

static BOOL CALLBACK ModelessDemoProc(HWND, UINT msg, WPARAM wParam, LPARAM) {
  if (msg == WM_INITDIALOG) return TRUE;
  if (msg == WM_COMMAND && wParam >= 400 && wParam <= 499) {
    gModelessCommand = wParam;
    return TRUE;
  }
  return FALSE;
}

static int RunModeless(HINSTANCE hInstance, int id, HWND frame) {
  static const char* const kPlaces[] = {"C:\\", "C:\\DOS", "C:\\WINDOWS", "C:\\ZUB25"};
  HWND dlg = CreateDialog(hInstance, MAKEINTRESOURCE(id), frame, ModelessDemoProc);
  if (dlg == NULL) return -1;
  SendDlgItemMessage(dlg, 502, GM_SETRANGE, 0, 40);
  for (int step = 0; step <= 40 && gModelessCommand == 0; ++step) {
    if (step % 10 == 0) {
      SetDlgItemText(dlg, 501, kPlaces[step / 10 % 4]);
      SetDlgItemText(dlg, 503, kPlaces[step / 10 % 4] + 3);
    }
    SendDlgItemMessage(dlg, 502, GM_SETPOS, 0, step);
    DWORD until = GetTickCount() + 100;
    while (GetTickCount() < until && gModelessCommand == 0) {
      MSG m;
      while (PeekMessage(&m, NULL, 0, 0, PM_REMOVE))
        if (!IsDialogMessage(dlg, &m)) {
          TranslateMessage(&m);
          DispatchMessage(&m);
        }
    }
  }
  DestroyWindow(dlg);
  return gModelessCommand;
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
  bool modeless = lstrcmp(lpCmdLine + lstrlen(lpCmdLine) - 4, "pump") == 0 && lstrlen(lpCmdLine) > 4;
  int result = modeless ? RunModeless(hInstance, id, frame)
                        : DialogBox(hInstance, MAKEINTRESOURCE(id), frame, DemoDialogProc);
  std::printf("result %d\n", result);
  std::fflush(stdout);
  DestroyWindow(frame);
  return 0;
}
