/*
 * gauge.h - the progress gauge control, window class "_ZUBSETUP_Gauge":
 * a framed bar filled from the left with the percentage in its middle.
 * CreateFrameWindow registers the class before any dialog uses it.
 */
#ifndef SETUP_GAUGE_H
#define SETUP_GAUGE_H

#include <w16/windows.h>

#define GAUGE_CLASS "_ZUBSETUP_Gauge"
#define GAUGE_EXTRA_BYTES 8
#define GAUGE_POSITION 0 /* window long: position, unsigned */
#define GAUGE_RANGE 4    /* window long: the position that means 100 %, unsigned */

/* lParam is the new value, wParam 0; both return 1. */
#define GM_SETPOS WM_USER           /* store and repaint at once */
#define GM_SETRANGE (WM_USER + 1)   /* store; shown at the next repaint */

#define GAUGE_FILL_COLOR RGB(0, 0, 255) /* filled part, and the text on white */

LRESULT CALLBACK GaugeWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

#endif
