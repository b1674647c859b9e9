/*
 * frame.cpp - the frame window: creation in its fixed order, the backdrop
 * (a blue gradient with the artwork and its shadow), the palette messages,
 * and the teardown.
 *
 * Rests on USER (classes, windows, painting), GDI (pens, palettes,
 * StretchDIBits), the resources of the program (dialog templates, icon 300,
 * bitmap 350), MemAlloc and the run log. Failures of creation set FatalError
 * (28, 15, 16, 17); a missing or unusable bitmap only leaves out the artwork.
 */
#include "ui/frame.h"

#include <string.h>

#include "app/globals.h"
#include "log/log.h"
#include "mem/mem.h"
#include "ui/dialogs.h"
#include "ui/gauge.h"

#define DIB_HEADER_SIZE 40

/* Module state: the frame window and what its backdrop is drawn with. */
HWND FrameWindow;                  /* 0 before creation and after destruction */
WORD DisplayDepth;                 /* 4, 8 or 24 once QueryDisplayDepth ran */
WORD UsePalette;                   /* 1 only when DisplayDepth is 8 and the palette exists */
HPALETTE BackdropPalette;          /* palette mode only; 0 otherwise */
COLORREF BlueIndexTable[BACKDROP_LEVELS]; /* palette mode: PALETTEINDEX of each blue level */
const BITMAPINFOHEADER FAR* BackdropBitmap; /* locked resource 350; null without artwork */
LPBYTE BackdropMask;               /* DibMaskSize bytes, the bits inverted; null without */
DLGPROC RunDialogInstance;         /* bound RunDialogProc; null while unbound */
DLGPROC RunDirDialogInstance;      /* bound RunDirDialogProc; null while unbound */

DWORD DibColorTableSize(const BITMAPINFOHEADER FAR* header) {
  if (header->biBitCount == 24) return 0;
  return (DWORD)4 << header->biBitCount;
}

LPBYTE DibBits(const BITMAPINFOHEADER FAR* header) {
  return (LPBYTE)header + DIB_HEADER_SIZE + DibColorTableSize(header);
}

DWORD DibMaskSize(const BITMAPINFOHEADER FAR* header) {
  DWORD rowBytes = ((DWORD)header->biWidth + 7) / 8;

  rowBytes = (rowBytes + 3) & ~(DWORD)3;
  return rowBytes * (DWORD)header->biHeight;
}

void QueryDisplayDepth(void) {
  HDC dc = GetDC(0);
  short bits = (short)(GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES));
  UINT colors = (UINT)GetDeviceCaps(dc, NUMCOLORS); /* -1 reads as 65535 */

  ReleaseDC(0, dc);
  UsePalette = 0;
  if (bits > 8 || colors > 256) {
    DisplayDepth = 24;
  } else if (bits >= 8) {
    DisplayDepth = 8;
    UsePalette = 1;
  } else {
    DisplayDepth = 4;
  }
  LogPrint("Bits per pixel = %d", DisplayDepth);
}

/* Templates stay locked for the whole run, so that no dialog of the program
   can fail later for want of memory to load its template. */
static void PreloadResources(void) {
  WORD id;
  HRSRC found;
  HGLOBAL loaded;

  for (id = DLG_FIRST; id <= DLG_LAST; id++) {
    found = FindResource(AppInstance, MAKEINTRESOURCE(id), RT_DIALOG);
    if (!found) continue;
    loaded = LoadResource(AppInstance, found);
    if (loaded) LockResource(loaded);
  }
  LoadIcon(AppInstance, MAKEINTRESOURCE(IDI_SETUP));
}

/* The artwork is drawn straight from the resource, so the resource must
   really hold a bottom-up 1-bit DIB as large as its header says; anything
   else is left out rather than read beyond its end. */
static BOOL UsableArtwork(const BITMAPINFOHEADER FAR* header, DWORD size) {
  if (size < DIB_HEADER_SIZE || header->biSize < DIB_HEADER_SIZE) return 0;
  if (header->biBitCount != 1 || header->biCompression != BI_RGB) return 0;
  if (header->biWidth <= 0 || header->biHeight <= 0) return 0;
  if (header->biWidth > 0x7FFF || header->biHeight > 0x7FFF) return 0;
  return DIB_HEADER_SIZE + DibColorTableSize(header) + DibMaskSize(header) <= size;
}

static void LoadArtwork(void) {
  HRSRC found = FindResource(AppInstance, MAKEINTRESOURCE(IDB_BACKDROP), RT_BITMAP);
  HGLOBAL loaded = found ? LoadResource(AppInstance, found) : 0;
  const BITMAPINFOHEADER FAR* header =
      loaded ? (const BITMAPINFOHEADER FAR*)LockResource(loaded) : 0;
  LPBYTE bits;
  DWORD size, i;

  if (!header || !UsableArtwork(header, SizeofResource(AppInstance, found))) return;
  BackdropBitmap = header;
  size = DibMaskSize(header);
  BackdropMask = (LPBYTE)MemAlloc(size);
  bits = DibBits(header);
  for (i = 0; i < size; i++) BackdropMask[i] = (BYTE)~bits[i];
}

/* 32 blues 8 * i and white. Should the palette not be made, the backdrop is
   drawn with plain colours as on a true-colour screen. */
static void MakeBackdropPalette(void) {
  LPLOGPALETTE logical = (LPLOGPALETTE)MemAlloc(sizeof(LOGPALETTE) +
                                                (BACKDROP_PALETTE_SIZE - 1) * sizeof(PALETTEENTRY));
  WORD i;

  logical->palVersion = 0x300;
  logical->palNumEntries = BACKDROP_PALETTE_SIZE;
  for (i = 0; i < BACKDROP_PALETTE_SIZE - 1; i++) logical->palPalEntry[i].peBlue = (BYTE)(8 * i);
  logical->palPalEntry[BACKDROP_PALETTE_SIZE - 1].peRed = 255;
  logical->palPalEntry[BACKDROP_PALETTE_SIZE - 1].peGreen = 255;
  logical->palPalEntry[BACKDROP_PALETTE_SIZE - 1].peBlue = 255;
  BackdropPalette = CreatePalette(logical);
  MemFree(logical);
  if (!BackdropPalette) {
    UsePalette = 0;
    return;
  }
  for (i = 0; i < BACKDROP_LEVELS; i++)
    BlueIndexTable[i] = PALETTEINDEX(GetNearestPaletteIndex(BackdropPalette, RGB(0, 0, i)));
}

static BOOL RegisterClasses(void) {
  WNDCLASS wc;

  memset(&wc, 0, sizeof wc);
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = GaugeWndProc;
  wc.cbWndExtra = GAUGE_EXTRA_BYTES;
  wc.hInstance = AppInstance;
  wc.hCursor = LoadCursor(0, IDC_ARROW);
  wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
  wc.lpszClassName = GAUGE_CLASS;
  if (!RegisterClass(&wc)) {
    FatalError = 15;
    return 0;
  }
  wc.lpfnWndProc = FrameWndProc;
  wc.cbWndExtra = 0;
  wc.hbrBackground = CreateSolidBrush(BACKDROP_COLOR);
  wc.lpszClassName = FRAME_CLASS;
  if (!RegisterClass(&wc)) {
    if (wc.hbrBackground) DeleteObject((HGDIOBJ)wc.hbrBackground);
    FatalError = 16;
    return 0;
  }
  return 1;
}

/* Selects the backdrop palette into DC, realizes it and selects the earlier
   palette back; gives the number of entries that realizing changed. */
static UINT RealizeBackdrop(HDC dc, BOOL background) {
  HPALETTE previous = SelectPalette(dc, BackdropPalette, background);
  UINT changed = RealizePalette(dc);

  SelectPalette(dc, previous, FALSE);
  return changed;
}

BOOL CreateFrameWindow(LPCSTR title) {
  HDC dc;

  RunDialogInstance = AS_DLGPROC(MakeProcInstance(AS_FARPROC(RunDialogProc), AppInstance));
  RunDirDialogInstance = AS_DLGPROC(MakeProcInstance(AS_FARPROC(RunDirDialogProc), AppInstance));
  if (!RunDialogInstance || !RunDirDialogInstance) {
    FatalError = 28;
    return 0;
  }
  QueryDisplayDepth();
  PreloadResources();
  LoadArtwork();
  if (UsePalette) MakeBackdropPalette();
  if (!RegisterClasses()) return 0;
  FrameWindow = CreateWindow(FRAME_CLASS, title, FRAME_STYLE, CW_USEDEFAULT, 0, CW_USEDEFAULT, 0,
                             0, 0, AppInstance, 0);
  if (!FrameWindow) {
    FatalError = 17;
    return 0;
  }
  if (UsePalette) {
    dc = GetDC(FrameWindow);
    RealizeBackdrop(dc, FALSE);
    ReleaseDC(FrameWindow, dc);
  }
  ShowWindow(FrameWindow, SW_SHOWMAXIMIZED);
  UpdateWindow(FrameWindow);
  return 1;
}

/* One line per pixel row; a pen only when the colour changes. */
static void PaintGradient(HDC dc, int width, int height) {
  HGDIOBJ earlierPen = 0;
  HPEN rowPen = 0;
  COLORREF rowColor = 0;
  COLORREF color;
  int y, level;

  for (y = 0; y < height; y++) {
    level = 255 - MulDiv(255, y, height);
    color = UsePalette ? BlueIndexTable[level] : RGB(0, 0, level);
    if (!rowPen || color != rowColor) {
      if (rowPen) {
        SelectObject(dc, earlierPen);
        DeleteObject((HGDIOBJ)rowPen);
      }
      rowPen = CreatePen(PS_SOLID, 0, color);
      if (!rowPen) return; /* out of GDI objects: the class brush shows below */
      rowColor = color;
      earlierPen = SelectObject(dc, (HGDIOBJ)rowPen);
    }
    MoveTo(dc, 0, y);
    LineTo(dc, width - 1, y);
  }
  if (rowPen) {
    SelectObject(dc, earlierPen);
    DeleteObject((HGDIOBJ)rowPen);
  }
}

/* Mask AND at the artwork and at its shadow clears both to black; the bits
   XOR then set the artwork's own pixels to white. */
static void PaintArtwork(HDC dc) {
  const BITMAPINFO FAR* info = (const BITMAPINFO FAR*)BackdropBitmap;
  int width = (int)BackdropBitmap->biWidth;
  int height = (int)BackdropBitmap->biHeight;

  StretchDIBits(dc, 0, 0, width, height, 0, 0, width, height, BackdropMask, info, DIB_RGB_COLORS,
                SRCAND);
  StretchDIBits(dc, SHADOW_OFFSET, SHADOW_OFFSET, width, height, 0, 0, width, height, BackdropMask,
                info, DIB_RGB_COLORS, SRCAND);
  StretchDIBits(dc, 0, 0, width, height, 0, 0, width, height, DibBits(BackdropBitmap), info,
                DIB_RGB_COLORS, SRCINVERT);
}

static void PaintBackdrop(HWND window) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  HPALETTE previous = 0;
  RECT client;

  GetClientRect(window, &client);
  if (DisplayDepth != 4) {
    if (UsePalette) {
      previous = SelectPalette(dc, BackdropPalette, TRUE);
      RealizePalette(dc);
    }
    PaintGradient(dc, client.right, client.bottom);
  }
  if (BackdropBitmap) PaintArtwork(dc);
  if (UsePalette && DisplayDepth != 4) SelectPalette(dc, previous, TRUE);
  EndPaint(window, &ps);
}

/* The frame window ignores every close request: the user leaves through the
   dialogs (Exit, confirmed in dialog 205), and FrameWindow must stay a live
   owner for the dialogs and boxes still to come. */
LRESULT CALLBACK FrameWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  HDC dc;
  UINT changed;

  switch (message) {
    case WM_PAINT:
      PaintBackdrop(window);
      return 0;
    case WM_CLOSE:
      return 0;
    case WM_QUERYNEWPALETTE:
      if (!BackdropPalette) break;
      dc = GetDC(window);
      changed = RealizeBackdrop(dc, FALSE);
      ReleaseDC(window, dc);
      if (changed) {
        InvalidateRect(window, 0, TRUE);
        return 1;
      }
      return 0;
    case WM_PALETTECHANGED:
      if (!BackdropPalette || (HWND)(uintptr_t)wParam == FrameWindow) break;
      dc = GetDC(window);
      if (RealizeBackdrop(dc, FALSE)) InvalidateRect(window, 0, TRUE);
      ReleaseDC(window, dc);
      break;
    case WM_DESTROY:
      if (window == FrameWindow) FrameWindow = 0;
      break;
  }
  return DefWindowProc(window, message, wParam, lParam);
}

BOOL DestroyFrameWindow(void) {
  if (FrameWindow) {
    DestroyWindow(FrameWindow);
    FrameWindow = 0;
  }
  if (BackdropPalette) {
    DeleteObject((HGDIOBJ)BackdropPalette);
    BackdropPalette = 0;
  }
  if (RunDialogInstance) FreeProcInstance(AS_FARPROC(RunDialogInstance));
  if (RunDirDialogInstance) FreeProcInstance(AS_FARPROC(RunDirDialogInstance));
  RunDialogInstance = 0;
  RunDirDialogInstance = 0;
  if (!UnregisterClass(GAUGE_CLASS, AppInstance)) return 0;
  return UnregisterClass(FRAME_CLASS, AppInstance);
}

void FrameReset(void) {
  FrameWindow = 0;
  DisplayDepth = 0;
  UsePalette = 0;
  BackdropPalette = 0;
  memset(BlueIndexTable, 0, sizeof BlueIndexTable);
  BackdropBitmap = 0;
  BackdropMask = 0;
  RunDialogInstance = 0;
  RunDirDialogInstance = 0;
}
