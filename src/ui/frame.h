/*
 * frame.h - the frame window: the maximized backdrop that owns every dialog
 * and message box of the program (FrameWindow, declared in app/globals.h).
 *
 * CreateFrameWindow also registers the gauge class and binds the two modal
 * dialog procedures; DestroyFrameWindow undoes what creation did and is safe
 * after a creation that stopped half way.
 */
#ifndef SETUP_FRAME_H
#define SETUP_FRAME_H

#include <w16/windows.h>

#define FRAME_CLASS "_ZUBSETUP_Frame"
#define IDI_SETUP 300    /* the program's icon */
#define IDB_BACKDROP 350 /* the artwork: a 1-bit DIB */

#define FRAME_STYLE 0x10CF0000L        /* WS_OVERLAPPEDWINDOW | WS_VISIBLE */
#define BACKDROP_COLOR RGB(0, 0, 128)  /* the class brush, all of a 4-bit backdrop */
#define BACKDROP_LEVELS 256            /* blue levels of the gradient */
#define BACKDROP_PALETTE_SIZE 33       /* 32 blues (8 * i) and white */
#define SHADOW_OFFSET 4                /* pixels right and down of the artwork */

extern WORD DisplayDepth;         /* 4, 8 or 24: how the screen is treated */
extern WORD UsePalette;           /* 1 when DisplayDepth is 8 */
extern HPALETTE BackdropPalette;  /* palette mode only; 0 otherwise */
extern COLORREF BlueIndexTable[BACKDROP_LEVELS]; /* palette mode: PALETTEINDEX per level */
extern const BITMAPINFOHEADER FAR* BackdropBitmap; /* locked bitmap 350; null without */
extern LPBYTE BackdropMask;       /* the bitmap's bits inverted; null without */

/* The modal dialog procedures bound to the instance; null while unbound. */
extern DLGPROC RunDialogInstance;
extern DLGPROC RunDirDialogInstance;

BOOL CreateFrameWindow(LPCSTR title); /* 1, or 0 with FatalError 28, 15, 16 or 17 */
BOOL DestroyFrameWindow(void);        /* 1 when both classes were unregistered */
void QueryDisplayDepth(void);         /* sets DisplayDepth and UsePalette, logs them */
LRESULT CALLBACK FrameWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

DWORD DibColorTableSize(const BITMAPINFOHEADER FAR* header); /* 4 << bits; 0 at 24 */
LPBYTE DibBits(const BITMAPINFOHEADER FAR* header);
DWORD DibMaskSize(const BITMAPINFOHEADER FAR* header); /* 1-bit rows, 4-byte aligned */

void FrameReset(void); /* tests: every field back to its starting value */

#endif
