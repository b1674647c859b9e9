/*
 * windows.h - the program's platform interface in the Win32 build.
 *
 * The program includes <w16/windows.h>; built with mingw-w64 this file
 * stands in for the layer's own header: the real <windows.h> and, for the
 * few parts of the 16-bit interface that Win32 lacks or gives other
 * meanings, the declarations of the shim in win32/ that supplies them with
 * the 16-bit behaviour the program relies on:
 *
 *  - the DOS file services (_dos_* and their records), dosfile.cpp,
 *    dosfind.cpp, diskfree.cpp;
 *  - global memory whose locked blocks each begin a 64 KiB segment, so that
 *    OFFSETOF() of a block is 0 as for a selector:0 far pointer (global.cpp);
 *  - GetModuleHandle that also finds programs running in other processes,
 *    as the 16-bit module table is shared by every task (module.cpp);
 *  - GetDriveType by drive index, MoveTo and GetTextExtent (gdi16.cpp);
 *  - the previous instance of WinMain (entry.cpp): the program's WinMain is
 *    renamed ProgramWinMain, and the shim's own WinMain calls it.
 *
 * Types keep their Win32 widths (UINT and WPARAM are wider than on the
 * 16-bit platform); the program passes 16-bit values through them.
 */
#ifndef W16_WINDOWS_H
#define W16_WINDOWS_H

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define EXPORT __declspec(dllexport)

/* The offset of an address within its 64 KiB segment, and the low word of
   the segment's number, which several segments may share on a 64-bit host. */
#define OFFSETOF(lp) ((WORD)((UINT_PTR)(lp) & 0xFFFF))
#define SELECTOROF(lp) ((WORD)((UINT_PTR)(lp) >> 16))

/* ---- KERNEL files -------------------------------------------------------- */

/* The access modes of _lopen, which Win32 spells OF_READ and so on. */
#define READ OF_READ
#define WRITE OF_WRITE
#define READ_WRITE OF_READWRITE

/* ---- DOS file services ------------------------------------------------ */

/* The attributes, records and calls of the DOS file services; the Win32
   error codes below 90 are the DOS ones that they give. */
#include <w16/dosapi.h>

/* ---- Global memory in segments ---------------------------------------- */

HGLOBAL WINAPI GlobalAlloc16(UINT flags, SIZE_T bytes);
LPVOID WINAPI GlobalLock16(HGLOBAL block);
BOOL WINAPI GlobalUnlock16(HGLOBAL block);
HGLOBAL WINAPI GlobalFree16(HGLOBAL block);
SIZE_T WINAPI GlobalSize16(HGLOBAL block);
HGLOBAL WINAPI GlobalHandle16(LPCVOID address);
#ifndef W16_SHIM_SOURCE
#define GlobalAlloc GlobalAlloc16
#define GlobalLock GlobalLock16
#define GlobalUnlock GlobalUnlock16
#define GlobalFree GlobalFree16
#define GlobalSize GlobalSize16
#define GlobalHandle GlobalHandle16
#endif

/* ---- Modules, drives, drawing ------------------------------------------ */

HMODULE WINAPI GetModuleHandle16(LPCSTR moduleName);
#undef GetModuleHandle
#define GetModuleHandle GetModuleHandle16

/* iDrive: 0 for A, 1 for B, ... */
UINT WINAPI GetDriveType16(int drive);
#undef GetDriveType
#define GetDriveType GetDriveType16

/* The previous position: x in the low word, y in the high word. */
DWORD WINAPI MoveTo(HDC dc, int x, int y);
/* Width in the low word, height in the high word. */
DWORD WINAPI GetTextExtent(HDC dc, LPCSTR text, int count);

/* ---- Entry ---------------------------------------------------------------- */

int PASCAL ProgramWinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show);
#ifndef W16_SHIM_SOURCE
#define WinMain ProgramWinMain
#endif

#ifdef __cplusplus
}

/* The 16-bit _lwrite takes any buffer; Win32's takes characters. */
inline UINT _lwrite(HFILE file, const void* buffer, UINT count) {
  return _lwrite(file, static_cast<LPCCH>(buffer), count);
}
#endif

/* Procedure instances are the procedures themselves on Win32. */
#undef FreeProcInstance
#define FreeProcInstance(proc) ((void)(proc))

#endif /* W16_WINDOWS_H */
