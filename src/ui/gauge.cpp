/*
 * gauge.cpp - GaugeWndProc, the progress gauge control.
 *
 * The position and the range live in the window's two extra longs, both
 * unsigned. The paint covers the whole client area (a black frame and two
 * opaque text fills), so a new position repaints without erasing. Rests on
 * USER's window longs and painting and on GDI's FrameRect and ExtTextOut.
 */
#include "ui/gauge.h"

#define GAUGE_TEXT_SIZE 6   /* "%3d%%" gives 4 characters and the zero */
#define GAUGE_TEXT_LENGTH 4

/* VALUE * SCALE / RANGE, truncated, for VALUE <= RANGE. Worked in 64 bits:
   positions count bytes, and a 32-bit product of a large install's byte
   count and the bar width or 100 would wrap and send the bar backwards. */
static DWORD ScaleToRange(DWORD value, DWORD scale, DWORD range) {
  return (DWORD)((uint64_t)value * scale / range);
}

/* A range of 0 measures nothing: it shows 0 % and an empty bar, and the
   division is never made. */
static void PaintGauge(HWND window) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  DWORD range = (DWORD)GetWindowLong(window, GAUGE_RANGE);
  DWORD position = (DWORD)GetWindowLong(window, GAUGE_POSITION);
  DWORD percent = 0, split = 1, extent;
  char text[GAUGE_TEXT_SIZE];
  RECT client, filled, empty;
  int width, height, x, y;

  GetClientRect(window, &client);
  width = client.right;
  height = client.bottom;
  if (position > range) position = range;
  if (range) {
    percent = ScaleToRange(position, 100, range);
    split = ScaleToRange(position, (DWORD)(width - 1), range) + 1;
  }
  wsprintf(text, "%3d%%", (int)percent);
  extent = GetTextExtent(dc, text, GAUGE_TEXT_LENGTH);

  FrameRect(dc, &client, (HBRUSH)GetStockObject(BLACK_BRUSH));
  InflateRect(&client, -1, -1);
  SetRect(&filled, 1, 1, (int)split, height - 1);
  SetRect(&empty, (int)split, 1, width - 1, height - 1);
  /* Halved as unsigned 16-bit numbers, as the platform's ints are: text
     wider than the bar lands far to the right and is clipped away. */
  x = (int)((WORD)(width - 1 - LOWORD(extent)) / 2);
  y = (int)((WORD)(height - 1 - HIWORD(extent)) / 2);

  SetBkColor(dc, GAUGE_FILL_COLOR);
  SetTextColor(dc, RGB(255, 255, 255));
  ExtTextOut(dc, x, y, ETO_OPAQUE | ETO_CLIPPED, &filled, text, GAUGE_TEXT_LENGTH, 0);
  SetBkColor(dc, RGB(255, 255, 255));
  SetTextColor(dc, GAUGE_FILL_COLOR);
  ExtTextOut(dc, x, y, ETO_OPAQUE | ETO_CLIPPED, &empty, text, GAUGE_TEXT_LENGTH, 0);
  EndPaint(window, &ps);
}

LRESULT CALLBACK GaugeWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      SetWindowLong(window, GAUGE_RANGE, 100);
      SetWindowLong(window, GAUGE_POSITION, 0);
      return 0;
    case GM_SETPOS:
      SetWindowLong(window, GAUGE_POSITION, (LONG)lParam);
      InvalidateRect(window, 0, FALSE);
      UpdateWindow(window);
      return 1;
    case GM_SETRANGE:
      SetWindowLong(window, GAUGE_RANGE, (LONG)lParam);
      return 1;
    case WM_PAINT:
      PaintGauge(window);
      return 0;
  }
  return DefWindowProc(window, message, wParam, lParam);
}
