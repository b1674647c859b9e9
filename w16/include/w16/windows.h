/*
 * windows.h - the 16-bit Windows and DOS interface as the program sees it.
 *
 * Our own declarations of the part of KERNEL, USER and GDI, and of the DOS
 * file services, that the setup program and its decompressor library call.
 * Values are the documented ones of the platform; the calls are implemented
 * by the w16 layer on POSIX (see w16/API.md for what each one covers).
 *
 * Host notes:
 *  - WORD and UINT are 16 bits, DWORD and LONG 32 bits, as on the platform.
 *    int stays the host's int; values passed to wsprintf are promoted as C
 *    promotes them, and %u/%d/%x print the low 16 bits as the platform does.
 *  - Handles are small numbers carried in distinct pointer types, so they fit
 *    the 16 bits that packed parameters (the low word of a WM_COMMAND lParam)
 *    give them on the platform.
 *  - LPARAM and LRESULT are as wide as a host pointer, since some messages
 *    carry addresses; the program only ever treats them as 32-bit values.
 *  - Every global memory block begins a 64 KiB "segment" of its own: the
 *    address that GlobalLock gives has OFFSETOF() == 0, as a selector:0 far
 *    pointer does on the platform.
 */
#ifndef W16_WINDOWS_H
#define W16_WINDOWS_H

#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ------------------------------------------------------------------ */
/* Calling conventions and basic types                                  */
/* ------------------------------------------------------------------ */

#define FAR
#define NEAR
#define PASCAL
#define CDECL
#define WINAPI
#define CALLBACK
// Keeps a symbol visible to the dynamic linker even when the build hides symbols by default, so a
// lookup by name in a loaded library can find it.
#define EXPORT __attribute__((visibility("default")))
#define CONST const

#ifndef NULL
#define NULL 0
#endif
#define FALSE 0
#define TRUE 1

typedef int BOOL;
typedef unsigned char BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
// Sixteen bits wide on a 32-bit int host, so byte counts, flags and message numbers passed as UINT
// wrap at 65536: 70000 arrives as 4464. Arithmetic on two UINTs promotes to int, so the wrap
// happens when the result is stored back.
typedef uint16_t UINT;
typedef int32_t LONG;
typedef UINT WPARAM;
// Signed and pointer-wide, so a negative 32-bit value widens with its sign bits. Code that packs
// two words into one must go through DWORD first, as MAKELPARAM does.
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;
typedef char FAR* LPSTR;
typedef const char FAR* LPCSTR;
typedef void FAR* LPVOID;
typedef const void FAR* LPCVOID;
typedef BYTE FAR* LPBYTE;
typedef WORD FAR* LPWORD;
typedef DWORD FAR* LPDWORD;
typedef LONG FAR* LPLONG;
typedef int FAR* LPINT;
typedef WORD ATOM;
// The low three bytes are red, green and blue from the bottom up. The top byte tells the kind: 0
// for a plain colour (RGB), 1 for a palette index (PALETTEINDEX), 2 for a palette match
// (PALETTERGB). Comparing two COLORREFs compares the kind as well.
typedef DWORD COLORREF;

// Gives each handle kind its own struct pointer type, so passing an HPEN where an HDC is wanted
// fails to compile. The pointer carries a small number and must not be dereferenced. HPEN, HBRUSH
// and HFONT are unrelated to HGDIOBJ as far as C++ knows, so SelectObject and DeleteObject need a
// cast.
#define DECLARE_HANDLE(name) \
  struct name##__ {          \
    int unused;              \
  };                         \
  typedef struct name##__* name

DECLARE_HANDLE(HANDLE_);
typedef HANDLE_ HANDLE;
DECLARE_HANDLE(HWND);
DECLARE_HANDLE(HINSTANCE);
// The same type as HINSTANCE, so the compiler does not tell the two apart; the program's instance
// handle is also its module handle.
typedef HINSTANCE HMODULE;
DECLARE_HANDLE(HGLOBAL_);
typedef HGLOBAL_ HGLOBAL;
typedef HGLOBAL HLOCAL;
DECLARE_HANDLE(HRSRC);
DECLARE_HANDLE(HICON);
DECLARE_HANDLE(HCURSOR_);
typedef HCURSOR_ HCURSOR;
DECLARE_HANDLE(HMENU);
DECLARE_HANDLE(HDC);
DECLARE_HANDLE(HGDIOBJ);
DECLARE_HANDLE(HPEN);
DECLARE_HANDLE(HBRUSH);
DECLARE_HANDLE(HFONT);
DECLARE_HANDLE(HBITMAP);
DECLARE_HANDLE(HPALETTE);
DECLARE_HANDLE(HRGN);
DECLARE_HANDLE(HTASK);

typedef int HFILE;
// Failure is -1, not 0, so a test such as "if (file)" takes an error for an open file. Compare
// with this value.
#define HFILE_ERROR ((HFILE)-1)

// A placeholder signature. Cast the pointer to the function's real type before calling it, since a
// call through a type that does not match is undefined in C and C++.
typedef int(CALLBACK* FARPROC)(void);
typedef LRESULT(CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);
// Differs from WNDPROC in its result: a BOOL here, a pointer-wide LRESULT there. A message whose
// answer is a value rather than handled or not handled leaves it in DWL_MSGRESULT.
typedef BOOL(CALLBACK* DLGPROC)(HWND, UINT, WPARAM, LPARAM);

#define LOBYTE(w) ((BYTE)(w))
#define HIBYTE(w) ((BYTE)(((WORD)(w) >> 8) & 0xFF))
#define LOWORD(l) ((WORD)(DWORD)(l))
// The DWORD cast cuts a 64-bit LPARAM to its low 32 bits before the shift, so bits above those
// cannot reach the result. HIWORD(0x03000024) is 0x0300.
#define HIWORD(l) ((WORD)((((DWORD)(l)) >> 16) & 0xFFFF))
// Both arguments are cut to a byte first, so an oversized low part cannot spill into the high one:
// MAKEWORD(0x134, 0x12) is 0x1234.
#define MAKEWORD(low, high) ((WORD)(((BYTE)(low)) | (((WORD)((BYTE)(high))) << 8)))
// The high word becomes a DWORD before the shift; as a WORD it would promote to int, and 0x8000
// shifted by 16 does not fit there. The result is signed: MAKELONG(0, 0x8000) is negative.
#define MAKELONG(low, high) ((LONG)(((WORD)(low)) | (((DWORD)((WORD)(high))) << 16)))
// The DWORD step keeps the upper half of a 64-bit LPARAM zero. With a high word of 0x8000,
// converting the LONG directly would give 0xFFFFFFFF80000000 instead of 0x80000000.
#define MAKELPARAM(low, high) ((LPARAM)(DWORD)MAKELONG(low, high))
#define MAKELRESULT(low, high) ((LRESULT)(DWORD)MAKELONG(low, high))

/* The offset of an address within its 64 KiB segment (see the host notes),
   and the low 16 bits of the segment's number: on this host a segment is
   named by its address, so two segments may share a SELECTOROF. */
#define OFFSETOF(lp) ((WORD)((uintptr_t)(lp)&0xFFFF))
// For example, 0x7F1234560000 and 0x7F5534560000 both give 0x3456. To find the block an address
// belongs to, use GlobalHandle rather than comparing these.
#define SELECTOROF(lp) ((WORD)((uintptr_t)(lp) >> 16))

typedef struct tagPOINT {
  int x;
  int y;
} POINT, FAR* LPPOINT;

// Half-open: left and top are inside, right and bottom are the first column and row outside. {10,
// 20, 12, 21} covers two pixels, and the width is right - left with nothing added. The text
// drawing relies on this when it skips cuts with left >= right.
typedef struct tagRECT {
  int left;
  int top;
  int right;
  int bottom;
} RECT, FAR* LPRECT;
typedef const RECT FAR* LPCRECT;

typedef struct tagSIZE {
  int cx;
  int cy;
} SIZE, FAR* LPSIZE;

/* ------------------------------------------------------------------ */
/* KERNEL: entry                                                        */
/* ------------------------------------------------------------------ */

/* Defined by the program; the layer's entry calls it. */
int PASCAL WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow);

/* ------------------------------------------------------------------ */
/* KERNEL: files                                                        */
/* ------------------------------------------------------------------ */

#define READ 0
// These three are values, not bits: READ is 0 and cannot be tested with &, and READ | WRITE is 1,
// which is WRITE again. The numbers match OF_READ to OF_READWRITE and the DOS_O_ modes.
#define WRITE 1
#define READ_WRITE 2

#define OF_READ 0x0000
#define OF_WRITE 0x0001
#define OF_READWRITE 0x0002
#define OF_SHARE_COMPAT 0x0000
// The sharing modes form one field in bits 4 to 6. OF_SHARE_DENY_READ (0x30) contains the bits of
// both OF_SHARE_EXCLUSIVE (0x10) and OF_SHARE_DENY_WRITE (0x20), so mask with 0x70 and compare
// instead of testing single bits.
#define OF_SHARE_EXCLUSIVE 0x0010
#define OF_SHARE_DENY_WRITE 0x0020
#define OF_SHARE_DENY_READ 0x0030
#define OF_SHARE_DENY_NONE 0x0040
#define OF_PARSE 0x0100
#define OF_DELETE 0x0200
#define OF_VERIFY 0x0400
#define OF_CANCEL 0x0800
#define OF_CREATE 0x1000
#define OF_PROMPT 0x2000
#define OF_EXIST 0x4000
#define OF_REOPEN 0x8000

#define OFS_MAXPATHNAME 128
// The members add up to 1 + 1 + 2 + 4 + 128 = 136 bytes with no padding, which still fits the BYTE
// in cBytes. A longer path array could push the size past 255.
typedef struct tagOFSTRUCT {
  BYTE cBytes;
  BYTE fFixedDisk;
  UINT nErrCode;
  BYTE reserved[4];
  char szPathName[OFS_MAXPATHNAME];
} OFSTRUCT, FAR* LPOFSTRUCT;

HFILE WINAPI _lopen(LPCSTR lpPathName, int iReadWrite);
HFILE WINAPI _lcreat(LPCSTR lpPathName, int iAttribute);
// The result is unsigned and 16 bits wide, so it cannot equal HFILE_ERROR directly: 0xFFFF
// promotes to 65535, not -1. Compare with (UINT)HFILE_ERROR.
UINT WINAPI _lread(HFILE hFile, void FAR* lpBuffer, UINT uBytes);
// A full disk shows as a short count rather than as an error value, and the write fault of the
// fault plan imitates that. Compare the result with uBytes to notice it.
UINT WINAPI _lwrite(HFILE hFile, const void FAR* lpBuffer, UINT uBytes);
LONG WINAPI _llseek(HFILE hFile, LONG lOffset, int iOrigin);
// Under a close fault this reports an error although the file has been closed. Do not call it
// again with the same handle, which may by then name another file.
HFILE WINAPI _lclose(HFILE hFile);
HFILE WINAPI OpenFile(LPCSTR lpFileName, LPOFSTRUCT lpReOpenBuff, UINT wStyle);

/* ------------------------------------------------------------------ */
/* KERNEL: global memory                                                */
/* ------------------------------------------------------------------ */

#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_NOCOMPACT 0x0010
#define GMEM_NODISCARD 0x0020
#define GMEM_ZEROINIT 0x0040
#define GMEM_MODIFY 0x0080
#define GMEM_DISCARDABLE 0x0100
#define GMEM_SHARE 0x2000
// Fixed memory is the absence of GMEM_MOVEABLE, since GMEM_FIXED is 0. GHND is therefore 0x0042
// and GPTR just 0x0040.
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)

// Can give a null handle, which the alloc fault produces on purpose, so test the handle before
// locking it. With GMEM_MOVEABLE the handle is not the address; GlobalLock gives that.
HGLOBAL WINAPI GlobalAlloc(UINT fuAlloc, DWORD cbAlloc);
void FAR* WINAPI GlobalLock(HGLOBAL hglb);
BOOL WINAPI GlobalUnlock(HGLOBAL hglb);
// Success is a null result, the reverse of GlobalAlloc; on failure the handle itself comes back.
HGLOBAL WINAPI GlobalFree(HGLOBAL hglb);
DWORD WINAPI GlobalSize(HGLOBAL hglb);
/* The handle of the block that begins the segment of an address. */
HGLOBAL WINAPI GlobalHandle(LPCVOID lpMem);

/* ------------------------------------------------------------------ */
/* KERNEL: modules, instances, libraries, tasks                         */
/* ------------------------------------------------------------------ */

HMODULE WINAPI GetModuleHandle(LPCSTR lpszModuleName);
int WINAPI GetModuleFileName(HINSTANCE hinst, LPSTR lpszFileName, int cbFileName);
// Failure is a small error number in the handle, below 32, not necessarily null: the load fault
// gives 2. A null test alone would take that for a loaded library.
HINSTANCE WINAPI LoadLibrary(LPCSTR lpszLibFileName);
void WINAPI FreeLibrary(HINSTANCE hinst);
FARPROC WINAPI GetProcAddress(HINSTANCE hinst, LPCSTR lpszProcName);
FARPROC WINAPI MakeProcInstance(FARPROC lpProc, HINSTANCE hinst);
void WINAPI FreeProcInstance(FARPROC lpProc);
void WINAPI FatalAppExit(UINT fuAction, LPCSTR lpszMessageText);
UINT WINAPI GetWindowsDirectory(LPSTR lpszSysPath, UINT cbSysPath);
UINT WINAPI GetSystemDirectory(LPSTR lpszSysPath, UINT cbSysPath);
// Milliseconds in 32 bits, wrapping after about 49.7 days. Subtract two readings as DWORDs instead
// of comparing them: from 0xFFFFFFF0 to 0x00000010 the difference is still 32.
DWORD WINAPI GetTickCount(void);
#define GetCurrentTime() GetTickCount()

// GetDriveType counts drives from 0 while _dos_getdiskfree counts from 1 and keeps 0 for the
// current drive. Drive C is 2 for the former and 3 for the latter.
#define DRIVE_UNKNOWN 0 /* not in the drive table */
#define DRIVE_NO_ROOT_DIR 1
#define DRIVE_REMOVABLE 2
#define DRIVE_FIXED 3
#define DRIVE_REMOTE 4
/* iDrive: 0 for A, 1 for B, ... */
UINT WINAPI GetDriveType(int iDrive);

/* ------------------------------------------------------------------ */
/* KERNEL: profile (WIN.INI)                                            */
/* ------------------------------------------------------------------ */

int WINAPI GetProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszDefault,
                            LPSTR lpszReturnBuffer, int cbReturnBuffer);
// The result is a UINT although the default is an int, so a default of -1 can come back only as
// 65535.
UINT WINAPI GetProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int iDefault);
BOOL WINAPI WriteProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszString);

/* ------------------------------------------------------------------ */
/* KERNEL: resources                                                    */
/* ------------------------------------------------------------------ */

#define MAKEINTRESOURCE(i) ((LPCSTR)(uintptr_t)((WORD)(i)))
// An id travels as a pointer whose value is below 65536, so this test must come before the pointer
// is read as a string. MAKEINTRESOURCE cuts its argument to 16 bits to guarantee it. A null
// pointer also passes, as id 0.
#define IS_INTRESOURCE(p) (((uintptr_t)(p) >> 16) == 0)

// The RT_ types are pointers, not integers, so they cannot be case labels. ResourceEntry holds its
// type as a WORD, so convert through uintptr_t before comparing or storing one.
#define RT_CURSOR MAKEINTRESOURCE(1)
#define RT_BITMAP MAKEINTRESOURCE(2)
#define RT_ICON MAKEINTRESOURCE(3)
#define RT_MENU MAKEINTRESOURCE(4)
#define RT_DIALOG MAKEINTRESOURCE(5)
#define RT_STRING MAKEINTRESOURCE(6)
#define RT_FONTDIR MAKEINTRESOURCE(7)
#define RT_FONT MAKEINTRESOURCE(8)
#define RT_ACCELERATOR MAKEINTRESOURCE(9)
#define RT_RCDATA MAKEINTRESOURCE(10)
#define RT_GROUP_CURSOR MAKEINTRESOURCE(12)
#define RT_GROUP_ICON MAKEINTRESOURCE(14)

// The first step to a resource's bytes: the HRSRC goes to LoadResource, whose handle goes to
// LockResource for the address. SizeofResource takes the HRSRC, not the loaded handle.
HRSRC WINAPI FindResource(HINSTANCE hinst, LPCSTR lpszName, LPCSTR lpszType);
HGLOBAL WINAPI LoadResource(HINSTANCE hinst, HRSRC hrsrc);
void FAR* WINAPI LockResource(HGLOBAL hglb);
BOOL WINAPI FreeResource(HGLOBAL hglbResource);
DWORD WINAPI SizeofResource(HINSTANCE hinst, HRSRC hrsrc);
#define UnlockResource(h) GlobalUnlock(h)

#define IDI_APPLICATION MAKEINTRESOURCE(32512)
#define IDI_HAND MAKEINTRESOURCE(32513)
#define IDI_QUESTION MAKEINTRESOURCE(32514)
#define IDI_EXCLAMATION MAKEINTRESOURCE(32515)
#define IDI_ASTERISK MAKEINTRESOURCE(32516)
// The cursor ids reuse the numbers of the icon ids: IDC_ARROW and IDI_APPLICATION are both 32512.
// Whether LoadCursor or LoadIcon is called decides what the number means.
#define IDC_ARROW MAKEINTRESOURCE(32512)
#define IDC_IBEAM MAKEINTRESOURCE(32513)
#define IDC_WAIT MAKEINTRESOURCE(32514)

HICON WINAPI LoadIcon(HINSTANCE hinst, LPCSTR pszicon);
HCURSOR WINAPI LoadCursor(HINSTANCE hinst, LPCSTR pszCursor);
HCURSOR WINAPI SetCursor(HCURSOR hcur);

/* ------------------------------------------------------------------ */
/* KERNEL and USER: strings                                             */
/* ------------------------------------------------------------------ */

LPSTR WINAPI lstrcpy(LPSTR lpszString1, LPCSTR lpszString2);
// No buffer size is passed, so the caller must leave room for both strings and one zero: 5
// characters appended to 10 need 16 bytes.
LPSTR WINAPI lstrcat(LPSTR lpszString1, LPCSTR lpszString2);
int WINAPI lstrlen(LPCSTR lpszString);
int WINAPI lstrcmp(LPCSTR lpszString1, LPCSTR lpszString2);
int WINAPI lstrcmpi(LPCSTR lpszString1, LPCSTR lpszString2);
LPSTR WINAPI AnsiUpper(LPSTR lpszString);
LPSTR WINAPI AnsiLower(LPSTR lpszString);
/* At most 1024 characters are written (plus the zero); a negative result
   means the format was rejected. */
int CDECL wsprintf(LPSTR lpszOutput, LPCSTR lpszFormat, ...);
// Takes the host's va_list, so the caller pairs va_start with va_end and must not read further
// arguments from the list afterwards. A 32-bit value needs the l prefix: 70000 under %u prints as
// 4464.
int WINAPI wvsprintf(LPSTR lpszOutput, LPCSTR lpszFormat, va_list lpvArgList);

/* ------------------------------------------------------------------ */
/* DOS file services                                                    */
/* ------------------------------------------------------------------ */

/* DOS error codes returned by the _dos_ calls (0 is success). */
#define ERROR_INVALID_FUNCTION 1
#define ERROR_FILE_NOT_FOUND 2
#define ERROR_PATH_NOT_FOUND 3
#define ERROR_TOO_MANY_OPEN_FILES 4
#define ERROR_ACCESS_DENIED 5
#define ERROR_INVALID_HANDLE 6
#define ERROR_NOT_ENOUGH_MEMORY 8
#define ERROR_INVALID_DATA 13
#define ERROR_INVALID_DRIVE 15
#define ERROR_CURRENT_DIRECTORY 16
#define ERROR_NOT_SAME_DEVICE 17
// Ends a directory search: a loop over _dos_findnext treats this as the normal finish and other
// nonzero codes as failures.
#define ERROR_NO_MORE_FILES 18
#define ERROR_WRITE_PROTECT 19
#define ERROR_NOT_READY 21
#define ERROR_SHARING_VIOLATION 32
#define ERROR_HANDLE_DISK_FULL 39
#define ERROR_FILE_EXISTS 80

/* The attributes, records and calls of the services. */
#include <w16/dosapi.h>

/* ------------------------------------------------------------------ */
/* USER: messages                                                       */
/* ------------------------------------------------------------------ */

#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETREDRAW 0x000B
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUERYENDSESSION 0x0011
#define WM_QUIT 0x0012
#define WM_ERASEBKGND 0x0014
#define WM_SYSCOLORCHANGE 0x0015
#define WM_SHOWWINDOW 0x0018
#define WM_CTLCOLOR 0x0019
#define WM_ACTIVATEAPP 0x001C
#define WM_SETCURSOR 0x0020
#define WM_MOUSEACTIVATE 0x0021
#define WM_GETMINMAXINFO 0x0024
#define WM_NEXTDLGCTL 0x0028
#define WM_DRAWITEM 0x002B
#define WM_SETFONT 0x0030
#define WM_GETFONT 0x0031
#define WM_QUERYDRAGICON 0x0037
#define WM_WINDOWPOSCHANGED 0x0047
#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
#define WM_NCCALCSIZE 0x0083
#define WM_NCHITTEST 0x0084
#define WM_NCPAINT 0x0085
#define WM_NCACTIVATE 0x0086
#define WM_GETDLGCODE 0x0087
#define WM_NCLBUTTONDOWN 0x00A1
#define WM_NCLBUTTONDBLCLK 0x00A3
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_SYSCHAR 0x0106
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
#define WM_TIMER 0x0113
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_LBUTTONDBLCLK 0x0203
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_QUERYNEWPALETTE 0x030F
#define WM_PALETTEISCHANGING 0x0310
// Arrives while the RealizePalette that caused it is still running, with the window that realized
// in wParam. A window compares wParam with itself before answering with a realization of its own.
#define WM_PALETTECHANGED 0x0311
// Numbers from here up have a meaning per window class. WM_USER + 0 is DM_GETDEFID to a dialog,
// BM_GETCHECK to a button, EM_GETSEL to an edit control and STM_SETICON to a static, so sending
// one to the wrong kind of window asks for something else.
#define WM_USER 0x0400

/* Dialog manager messages. */
#define DM_GETDEFID (WM_USER + 0)
#define DM_SETDEFID (WM_USER + 1)
#define DC_HASDEFID 0x534B  // DM_GETDEFID's high word when the dialog has a default

/* Button messages and notifications. */
#define BM_GETCHECK (WM_USER + 0)
#define BM_SETCHECK (WM_USER + 1)
#define BM_GETSTATE (WM_USER + 2)
#define BM_SETSTATE (WM_USER + 3)
#define BM_SETSTYLE (WM_USER + 4)
#define BN_CLICKED 0

/* Edit control messages and notifications. */
#define EM_GETSEL (WM_USER + 0)
#define EM_SETSEL (WM_USER + 1)
#define EM_GETMODIFY (WM_USER + 8)
#define EM_SETMODIFY (WM_USER + 9)
#define EM_REPLACESEL (WM_USER + 18)
#define EM_LIMITTEXT (WM_USER + 21)
// Notification codes travel in the high word of the WM_COMMAND lParam, above the control's handle.
// EN_CHANGE from handle 0x24 arrives as 0x03000024; HIWORD gives back 0x0300.
#define EN_SETFOCUS 0x0100
#define EN_KILLFOCUS 0x0200
#define EN_CHANGE 0x0300
#define EN_UPDATE 0x0400
#define EN_MAXTEXT 0x0501

/* Static control messages. */
#define STM_SETICON (WM_USER + 0)
#define STM_GETICON (WM_USER + 1)

#define WA_INACTIVE 0
#define WA_ACTIVE 1
#define WA_CLICKACTIVE 2

/* WM_GETDLGCODE results. */
#define DLGC_WANTARROWS 0x0001
#define DLGC_WANTTAB 0x0002
#define DLGC_WANTALLKEYS 0x0004
// The same bit as DLGC_WANTALLKEYS, so a reader of the reply cannot tell which of the two was
// meant.
#define DLGC_WANTMESSAGE 0x0004
#define DLGC_HASSETSEL 0x0008
#define DLGC_DEFPUSHBUTTON 0x0010
#define DLGC_UNDEFPUSHBUTTON 0x0020
#define DLGC_RADIOBUTTON 0x0040
#define DLGC_WANTCHARS 0x0080
#define DLGC_STATIC 0x0100
#define DLGC_BUTTON 0x2000

/* WM_SYSCOMMAND commands. */
#define SC_SIZE 0xF000
// The commands are multiples of 16 because the system may use the low four bits of wParam for
// itself. Mask with 0xFFF0 before comparing: 0xF012 is still SC_MOVE.
#define SC_MOVE 0xF010
#define SC_MINIMIZE 0xF020
#define SC_MAXIMIZE 0xF030
#define SC_NEXTWINDOW 0xF040
#define SC_PREVWINDOW 0xF050
#define SC_CLOSE 0xF060
#define SC_VSCROLL 0xF070
#define SC_HSCROLL 0xF080
#define SC_MOUSEMENU 0xF090
#define SC_KEYMENU 0xF100
#define SC_RESTORE 0xF120
#define SC_TASKLIST 0xF130

/* Virtual keys. */
#define VK_LBUTTON 0x01
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_INSERT 0x2D
// Key codes and characters share a number range but not meanings: 0x2E is the Delete key in
// WM_KEYDOWN and a full stop in WM_CHAR. Test VK_ values in the key messages.
#define VK_DELETE 0x2E
#define VK_F1 0x70
#define VK_F4 0x73

typedef struct tagMSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
} MSG, FAR* LPMSG;

#define PM_NOREMOVE 0x0000
// Without this flag PeekMessage leaves the message in the queue, and a loop that goes on to
// dispatch it would meet the same one again.
#define PM_REMOVE 0x0001
#define PM_NOYIELD 0x0002

// Gives zero for WM_QUIT, which is what ends a message loop. Each other message is offered to
// IsDialogMessage when a modeless dialog is open, then goes to TranslateMessage and
// DispatchMessage.
BOOL WINAPI GetMessage(LPMSG lpmsg, HWND hwnd, UINT uMsgFilterMin, UINT uMsgFilterMax);
BOOL WINAPI PeekMessage(LPMSG lpmsg, HWND hwnd, UINT uFilterFirst, UINT uFilterLast, UINT fuRemove);
// Call it before DispatchMessage: it turns key presses into WM_CHAR messages in the queue and
// leaves the message itself unchanged.
BOOL WINAPI TranslateMessage(const MSG FAR* lpmsg);
LRESULT WINAPI DispatchMessage(const MSG FAR* lpmsg);
LRESULT WINAPI SendMessage(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
// Returns before the message is handled, so lParam must not point to a local variable of the
// caller; SendMessage waits and allows that.
BOOL WINAPI PostMessage(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
void WINAPI PostQuitMessage(int nExitCode);

/* ------------------------------------------------------------------ */
/* USER: window classes and windows                                     */
/* ------------------------------------------------------------------ */

#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
#define CS_KEYCVTWINDOW 0x0004
#define CS_DBLCLKS 0x0008
#define CS_OWNDC 0x0020
#define CS_CLASSDC 0x0040
#define CS_PARENTDC 0x0080
#define CS_NOKEYCVT 0x0100
#define CS_NOCLOSE 0x0200
#define CS_SAVEBITS 0x0800
#define CS_BYTEALIGNCLIENT 0x1000
#define CS_BYTEALIGNWINDOW 0x2000
#define CS_GLOBALCLASS 0x4000

typedef struct tagWNDCLASS {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCSTR lpszMenuName;
  LPCSTR lpszClassName;
} WNDCLASS, FAR* LPWNDCLASS;

#define WS_OVERLAPPED 0x00000000L
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_MINIMIZE 0x20000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CLIPCHILDREN 0x02000000L
#define WS_MAXIMIZE 0x01000000L
// Two bits, WS_BORDER | WS_DLGFRAME. A window with a plain border already gives nonzero for style
// & WS_CAPTION, so test (style & WS_CAPTION) == WS_CAPTION.
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_DLGFRAME 0x00400000L
#define WS_VSCROLL 0x00200000L
#define WS_HSCROLL 0x00100000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
// Shares its bit with WS_GROUP, as WS_MAXIMIZEBOX does with WS_TABSTOP. The box meaning belongs to
// windows with a caption and the other to controls in a dialog, so look at the kind of window
// before reading these bits.
#define WS_MINIMIZEBOX 0x00020000L
#define WS_MAXIMIZEBOX 0x00010000L
#define WS_OVERLAPPEDWINDOW \
  (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)
#define WS_POPUPWINDOW (WS_POPUP | WS_BORDER | WS_SYSMENU)
#define WS_CHILDWINDOW WS_CHILD

#define WS_EX_DLGMODALFRAME 0x00000001L
#define WS_EX_NOPARENTNOTIFY 0x00000004L
#define WS_EX_TOPMOST 0x00000008L

/* Dialog styles. */
#define DS_ABSALIGN 0x01L
#define DS_SYSMODAL 0x02L
#define DS_LOCALEDIT 0x20L
// Changes the layout of the template as well as the look: a point size and a face name then stand
// between the caption and the first item. A reader that ignores the bit would take them for item
// data.
#define DS_SETFONT 0x40L
#define DS_MODALFRAME 0x80L
#define DS_NOIDLEMSG 0x100L

/* Button styles. */
#define BS_PUSHBUTTON 0x00L
// The button kinds are numbers in the low four bits, not flags: BS_AUTOCHECKBOX (3) holds the bits
// of BS_DEFPUSHBUTTON and BS_CHECKBOX. Mask with 0x0F and compare; BS_LEFTTEXT is a separate bit.
#define BS_DEFPUSHBUTTON 0x01L
#define BS_CHECKBOX 0x02L
#define BS_AUTOCHECKBOX 0x03L
#define BS_RADIOBUTTON 0x04L
#define BS_3STATE 0x05L
#define BS_AUTO3STATE 0x06L
#define BS_GROUPBOX 0x07L
#define BS_USERBUTTON 0x08L
#define BS_AUTORADIOBUTTON 0x09L
#define BS_OWNERDRAW 0x0BL
#define BS_LEFTTEXT 0x20L

/* Static styles. */
#define SS_LEFT 0x00L
#define SS_CENTER 0x01L
#define SS_RIGHT 0x02L
#define SS_ICON 0x03L
#define SS_BLACKRECT 0x04L
#define SS_GRAYRECT 0x05L
#define SS_WHITERECT 0x06L
#define SS_BLACKFRAME 0x07L
#define SS_GRAYFRAME 0x08L
#define SS_WHITEFRAME 0x09L
#define SS_SIMPLE 0x0BL
#define SS_LEFTNOWORDWRAP 0x0CL
// A true flag beside the static kinds, which are numbers in the low bits. Without it an ampersand
// in the text marks the next character as the mnemonic, so file names and other free text need it.
#define SS_NOPREFIX 0x80L

/* Edit styles. */
#define ES_LEFT 0x0000L
#define ES_CENTER 0x0001L
#define ES_RIGHT 0x0002L
#define ES_MULTILINE 0x0004L
#define ES_UPPERCASE 0x0008L
#define ES_LOWERCASE 0x0010L
#define ES_PASSWORD 0x0020L
#define ES_AUTOVSCROLL 0x0040L
#define ES_AUTOHSCROLL 0x0080L
#define ES_NOHIDESEL 0x0100L
#define ES_OEMCONVERT 0x0400L
#define ES_READONLY 0x0800L
#define ES_WANTRETURN 0x1000L

// The short cast makes 0x8000 negative, and widening keeps that: the value is -32768. Written
// plainly, 0x8000 would be 32768 in the host's int and would not match.
#define CW_USEDEFAULT ((int)(short)0x8000)

#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_MAXIMIZE 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9

#define GWL_WNDPROC (-4)
#define GWW_HINSTANCE (-6)
#define GWW_HWNDPARENT (-8)
#define GWW_ID (-12)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define DWL_MSGRESULT 0
#define DWL_DLGPROC 4
// The DWL_ offsets count bytes in the dialog's extra storage, four apart because each slot is one
// LONG. Negative offsets such as GWL_STYLE name values the window system keeps itself.
#define DWL_USER 8

#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
// The SWP_NO flags switch things off, so flags of 0 move, resize, reorder and activate at once. To
// change just the size, pass SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE (0x0016).
#define SWP_NOZORDER 0x0004
#define SWP_NOREDRAW 0x0008
#define SWP_NOACTIVATE 0x0010
#define SWP_SHOWWINDOW 0x0040
#define SWP_HIDEWINDOW 0x0080

#define HWND_DESKTOP ((HWND)0)

// The size and position members run backwards, cy before cx and y before x, so an initialiser by
// position must follow that order.
typedef struct tagCREATESTRUCT {
  void FAR* lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  int cy;
  int cx;
  int y;
  int x;
  LONG style;
  LPCSTR lpszName;
  LPCSTR lpszClass;
  DWORD dwExStyle;
} CREATESTRUCT, FAR* LPCREATESTRUCT;

typedef struct tagPAINTSTRUCT {
  HDC hdc;
  BOOL fErase;
  RECT rcPaint;
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[16];
} PAINTSTRUCT, FAR* LPPAINTSTRUCT;

ATOM WINAPI RegisterClass(const WNDCLASS FAR* lpwc);
BOOL WINAPI UnregisterClass(LPCSTR lpszClassName, HINSTANCE hinst);
BOOL WINAPI GetClassInfo(HINSTANCE hinst, LPCSTR lpszClassName, LPWNDCLASS lpwc);
// Can give NULL, which the window fault produces on purpose, so check the handle before using it.
// Messages reach the window procedure before this returns, when the caller's variable does not
// hold the handle yet.
HWND WINAPI CreateWindowEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName,
                           DWORD dwStyle, int x, int y, int nWidth, int nHeight,
                           HWND hwndParent, HMENU hmenu, HINSTANCE hinst, void FAR* lpvCreateParams);
#define CreateWindow(cls, name, style, x, y, w, h, parent, menu, inst, param) \
  CreateWindowEx(0L, cls, name, style, x, y, w, h, parent, menu, inst, param)
BOOL WINAPI DestroyWindow(HWND hwnd);
BOOL WINAPI ShowWindow(HWND hwnd, int nCmdShow);
void WINAPI UpdateWindow(HWND hwnd);
BOOL WINAPI IsWindow(HWND hwnd);
BOOL WINAPI IsWindowVisible(HWND hwnd);
BOOL WINAPI IsWindowEnabled(HWND hwnd);
BOOL WINAPI EnableWindow(HWND hwnd, BOOL fEnable);
HWND WINAPI GetParent(HWND hwnd);
HWND WINAPI GetDesktopWindow(void);
HWND WINAPI SetFocus(HWND hwnd);
HWND WINAPI GetFocus(void);
HWND WINAPI SetActiveWindow(HWND hwnd);
HWND WINAPI GetActiveWindow(void);
void WINAPI GetClientRect(HWND hwnd, LPRECT lprc);
void WINAPI GetWindowRect(HWND hwnd, LPRECT lprc);
void WINAPI ClientToScreen(HWND hwnd, LPPOINT lppt);
void WINAPI ScreenToClient(HWND hwnd, LPPOINT lppt);
BOOL WINAPI MoveWindow(HWND hwnd, int nLeft, int nTop, int nWidth, int nHeight, BOOL fRepaint);
BOOL WINAPI SetWindowPos(HWND hwnd, HWND hwndInsertAfter, int x, int y, int cx, int cy, UINT fuFlags);
// The result is signed, so a style with WS_POPUP comes back negative. Testing bits with & works,
// but where long has 64 bits an == against a WS_ constant needs a cast to DWORD first.
LONG WINAPI GetWindowLong(HWND hwnd, int nOffset);
LONG WINAPI SetWindowLong(HWND hwnd, int nOffset, LONG nVal);
WORD WINAPI GetWindowWord(HWND hwnd, int nOffset);
WORD WINAPI SetWindowWord(HWND hwnd, int nOffset, WORD nVal);
void WINAPI SetWindowText(HWND hwnd, LPCSTR lpsz);
int WINAPI GetWindowText(HWND hwnd, LPSTR lpsz, int cbMax);
int WINAPI GetWindowTextLength(HWND hwnd);
int WINAPI GetClassName(HWND hwnd, LPSTR lpszClassName, int cchClassName);
LRESULT WINAPI DefWindowProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
LRESULT WINAPI CallWindowProc(WNDPROC wndprcPrev, HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

/* Painting. */
HDC WINAPI BeginPaint(HWND hwnd, LPPAINTSTRUCT lpps);
// Takes the structure that BeginPaint filled and closes its DC, so each BeginPaint needs one
// EndPaint, and the HDC is not to be used after it.
void WINAPI EndPaint(HWND hwnd, const PAINTSTRUCT FAR* lpps);
void WINAPI InvalidateRect(HWND hwnd, LPCRECT lprc, BOOL fErase);
void WINAPI ValidateRect(HWND hwnd, LPCRECT lprc);
HDC WINAPI GetDC(HWND hwnd);
HDC WINAPI GetWindowDC(HWND hwnd);
// Gives 0 for a handle that is not an open DC. Closing deselects the DC's objects, and one that
// was deleted while selected is freed at that point.
int WINAPI ReleaseDC(HWND hwnd, HDC hdc);

#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CXVSCROLL 2
#define SM_CYHSCROLL 3
#define SM_CYCAPTION 4
#define SM_CXBORDER 5
#define SM_CYBORDER 6
#define SM_CXDLGFRAME 7
#define SM_CYDLGFRAME 8
#define SM_CXICON 11
#define SM_CYICON 12
#define SM_CXCURSOR 13
#define SM_CYCURSOR 14
#define SM_CYMENU 15
#define SM_CXFULLSCREEN 16
#define SM_CYFULLSCREEN 17
#define SM_CXSIZE 30
#define SM_CYSIZE 31
#define SM_CXFRAME 32
#define SM_CYFRAME 33
int WINAPI GetSystemMetrics(int nIndex);

#define COLOR_WINDOW 5
#define COLOR_WINDOWFRAME 6
#define COLOR_WINDOWTEXT 8
#define COLOR_ACTIVECAPTION 2
#define COLOR_CAPTIONTEXT 9
#define COLOR_HIGHLIGHT 13
#define COLOR_BTNFACE 15
#define COLOR_BTNSHADOW 16
#define COLOR_BTNTEXT 18
DWORD WINAPI GetSysColor(int nDspElement);

/* ------------------------------------------------------------------ */
/* USER: dialogs                                                        */
/* ------------------------------------------------------------------ */

HWND WINAPI CreateDialog(HINSTANCE hinst, LPCSTR lpszDlgTemp, HWND hwndOwner, DLGPROC dlgprc);
// Makes a modeless dialog and returns its window at once. It ends with DestroyWindow, not
// EndDialog, and its keyboard handling depends on the message loop calling IsDialogMessage.
HWND WINAPI CreateDialogParam(HINSTANCE hinst, LPCSTR lpszDlgTemp, HWND hwndOwner, DLGPROC dlgprc,
                              LPARAM lParamInit);
int WINAPI DialogBox(HINSTANCE hinst, LPCSTR lpszDlgTemp, HWND hwndOwner, DLGPROC dlgprc);
int WINAPI DialogBoxParam(HINSTANCE hinst, LPCSTR lpszDlgTemp, HWND hwndOwner, DLGPROC dlgprc,
                          LPARAM lParamInit);
// nResult becomes the return value of DialogBox or DialogBoxParam. Those give -1 when the dialog
// could not be made, so choose another number for a result.
void WINAPI EndDialog(HWND hwndDlg, int nResult);
HWND WINAPI GetDlgItem(HWND hwndDlg, int idControl);
int WINAPI GetDlgCtrlID(HWND hwnd);
void WINAPI SetDlgItemText(HWND hwndDlg, int idControl, LPCSTR lpsz);
int WINAPI GetDlgItemText(HWND hwndDlg, int idControl, LPSTR lpsz, int cbMax);
LRESULT WINAPI SendDlgItemMessage(HWND hwndDlg, int idControl, UINT uMsg, WPARAM wParam, LPARAM lParam);
// A nonzero result means the message has been dealt with; translating and dispatching it again
// would handle the key twice.
BOOL WINAPI IsDialogMessage(HWND hwndDlg, LPMSG lpmsg);
LRESULT WINAPI DefDlgProc(HWND hwndDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
void WINAPI MapDialogRect(HWND hwndDlg, LPRECT lprc);
// Character width in the low word and height in the high word, for the system font. A dialog unit
// is a quarter of the width and an eighth of the height: with 8 by 16, 40 by 14 units are 80 by 28
// pixels. For a dialog with its own font use MapDialogRect.
DWORD WINAPI GetDialogBaseUnits(void);
HWND WINAPI GetNextDlgTabItem(HWND hwndDlg, HWND hwndCtrl, BOOL fPrevious);

/* ------------------------------------------------------------------ */
/* USER: message boxes and beeps                                        */
/* ------------------------------------------------------------------ */

#define MB_OK 0x0000
#define MB_OKCANCEL 0x0001
#define MB_ABORTRETRYIGNORE 0x0002
#define MB_YESNOCANCEL 0x0003
#define MB_YESNO 0x0004
#define MB_RETRYCANCEL 0x0005
#define MB_ICONHAND 0x0010
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONQUESTION 0x0020
#define MB_ICONEXCLAMATION 0x0030
#define MB_ICONASTERISK 0x0040
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_DEFBUTTON1 0x0000
#define MB_DEFBUTTON2 0x0100
#define MB_DEFBUTTON3 0x0200
#define MB_APPLMODAL 0x0000
#define MB_SYSTEMMODAL 0x1000
#define MB_TASKMODAL 0x2000
#define MB_NOFOCUS 0x8000
// Each group is a number in its own field, so mask and compare. Style 0x0123 splits into
// MB_YESNOCANCEL (3), MB_ICONQUESTION (0x20) and MB_DEFBUTTON2 (0x100); testing it with &
// MB_OKCANCEL would wrongly succeed.
#define MB_TYPEMASK 0x000F
#define MB_ICONMASK 0x00F0
#define MB_DEFMASK 0x0F00
#define MB_MODEMASK 0x3000
#define MB_MISCMASK 0xC000

#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7

int WINAPI MessageBox(HWND hwndParent, LPCSTR lpszText, LPCSTR lpszTitle, UINT fuStyle);
void WINAPI MessageBeep(UINT uAlert);

/* ------------------------------------------------------------------ */
/* GDI                                                                  */
/* ------------------------------------------------------------------ */

#define RGB(r, g, b) ((COLORREF)(((BYTE)(r) | ((WORD)((BYTE)(g)) << 8)) | (((DWORD)(BYTE)(b)) << 16)))
#define PALETTERGB(r, g, b) (0x02000000UL | RGB(r, g, b))
// PALETTEINDEX(5) is 0x01000005. The low word is an index, not a colour, so GetRValue on it gives
// 5; the Get macros make sense for RGB and PALETTERGB values.
#define PALETTEINDEX(i) ((COLORREF)(0x01000000UL | (DWORD)(WORD)(i)))
#define GetRValue(rgb) ((BYTE)(rgb))
#define GetGValue(rgb) ((BYTE)(((WORD)(rgb)) >> 8))
#define GetBValue(rgb) ((BYTE)((rgb) >> 16))

#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define OEM_FIXED_FONT 10
#define ANSI_FIXED_FONT 11
#define ANSI_VAR_FONT 12
#define SYSTEM_FONT 13
#define DEVICE_DEFAULT_FONT 14
// Holds the 20 static colours, which sit at both ends of the 256 system entries at depth 8: colour
// 9 at index 9, colour 10 at 236 + 10 = 246.
#define DEFAULT_PALETTE 15
#define SYSTEM_FIXED_FONT 16

#define PS_SOLID 0
#define PS_DASH 1
#define PS_DOT 2
#define PS_DASHDOT 3
#define PS_DASHDOTDOT 4
#define PS_NULL 5
#define PS_INSIDEFRAME 6

#define TRANSPARENT 1
// DrawTextRun fills the cells behind text when the mode equals this value; with another mode the
// old pixels stay between the strokes.
#define OPAQUE 2

/* GetDeviceCaps indexes. */
#define DRIVERVERSION 0
#define TECHNOLOGY 2
#define HORZSIZE 4
#define VERTSIZE 6
#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define PLANES 14
#define NUMBRUSHES 16
#define NUMPENS 18
#define NUMFONTS 22
#define NUMCOLORS 24
#define RASTERCAPS 38
#define ASPECTX 40
#define ASPECTY 42
#define ASPECTXY 44
#define LOGPIXELSX 88
#define LOGPIXELSY 90
#define SIZEPALETTE 104
#define NUMRESERVED 106
#define COLORRES 108
#define RC_PALETTE 0x0100
#define DT_RASDISPLAY 1

#define ETO_GRAYED 0x0001
// The fill happens before the text is drawn and covers the rectangle even when the string is
// empty. That lets one ExtTextOut call with a count of 0 serve as a solid fill.
#define ETO_OPAQUE 0x0002
#define ETO_CLIPPED 0x0004

// The third byte is a truth table over pattern 0xF0, source 0xCC and destination 0xAA. SRCCOPY is
// 0xCC itself, SRCPAINT is 0xCC | 0xAA = 0xEE, SRCAND is 0xCC & 0xAA = 0x88 and PATINVERT is 0xF0
// ^ 0xAA = 0x5A.
#define SRCCOPY 0x00CC0020L
#define SRCPAINT 0x00EE0086L
#define SRCAND 0x008800C6L
#define SRCINVERT 0x00660046L
#define SRCERASE 0x00440328L
#define NOTSRCCOPY 0x00330008L
#define NOTSRCERASE 0x001100A6L
#define PATCOPY 0x00F00021L
#define PATINVERT 0x005A0049L
// Works on pixel values, which are indices at depths 4 and 8: index 3 becomes 12 at depth 4 and
// 252 at depth 8. What colour that shows depends on the palette, but a second inversion restores
// the pixel.
#define DSTINVERT 0x00550009L
#define BLACKNESS 0x00000042L
#define WHITENESS 0x00FF0062L

#define DIB_RGB_COLORS 0
// The colour table then holds 16-bit indices into the DC's palette instead of RGBQUADs, so 256
// entries take 512 bytes rather than 1024. Finding the bits behind a packed table depends on this.
#define DIB_PAL_COLORS 1
#define BI_RGB 0L

/* DrawText formats. */
#define DT_TOP 0x0000
#define DT_LEFT 0x0000
#define DT_CENTER 0x0001
#define DT_RIGHT 0x0002
#define DT_VCENTER 0x0004
#define DT_BOTTOM 0x0008
#define DT_WORDBREAK 0x0010
#define DT_SINGLELINE 0x0020
#define DT_EXPANDTABS 0x0040
#define DT_TABSTOP 0x0080
#define DT_NOCLIP 0x0100
#define DT_EXTERNALLEADING 0x0200
// Measures without drawing: the rectangle is adjusted to the text, so pass a copy if the original
// is still needed.
#define DT_CALCRECT 0x0400
#define DT_NOPREFIX 0x0800

#pragma pack(push, 1)
// Packed to 40 bytes, as the format stores it. Packing also lets the compiler read members at an
// odd address, which matters because resource data has no alignment; a plain pointer to a member
// loses that.
typedef struct tagBITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;
  WORD biPlanes;
  // Bits per pixel, from which the row size follows, rounded up to 4 bytes: ((width * bits + 31) /
  // 32) * 4. A row 5 pixels wide at 24 bits is 151 / 32 = 4 units, or 16 bytes, not 15.
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  // Zero stands for the full table of the depth, 256 entries at 8 bits, so the offset of the bits
  // cannot be taken from this member alone.
  DWORD biClrUsed;
  DWORD biClrImportant;
} BITMAPINFOHEADER, FAR* LPBITMAPINFOHEADER;

// Blue comes first, while PALETTEENTRY and COLORREF start with red. Copying four bytes from one to
// the other swaps red and blue, so convert by member.
typedef struct tagRGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
} RGBQUAD;

typedef struct tagBITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  // Declared with one entry but followed in memory by the rest of the table. With 256 colours the
  // whole takes 40 + 256 * 4 = 1064 bytes, so sizeof(BITMAPINFO) is too small to allocate.
  RGBQUAD bmiColors[1];
} BITMAPINFO, FAR* LPBITMAPINFO;
#pragma pack(pop)

#define PC_RESERVED 0x01
#define PC_EXPLICIT 0x02
#define PC_NOCOLLAPSE 0x04

typedef struct tagPALETTEENTRY {
  BYTE peRed;
  BYTE peGreen;
  BYTE peBlue;
  BYTE peFlags;
} PALETTEENTRY, FAR* LPPALETTEENTRY;

typedef struct tagLOGPALETTE {
  WORD palVersion;
  WORD palNumEntries;
  // The first of palNumEntries entries. Allocate sizeof(LOGPALETTE) plus 4 bytes for each entry
  // after the first: 8 + 255 * 4 = 1028 for 256.
  PALETTEENTRY palPalEntry[1];
} LOGPALETTE, FAR* LPLOGPALETTE;

#define LF_FACESIZE 32
#define FW_NORMAL 400
#define FW_BOLD 700
#define ANSI_CHARSET 0
#define DEFAULT_PITCH 0
#define VARIABLE_PITCH 2
#define FF_SWISS 0x20

typedef struct tagLOGFONT {
  // A positive height asks for the whole cell, a negative one for the characters without the
  // internal leading: -12 wants tmHeight - tmInternalLeading to be 12.
  int lfHeight;
  int lfWidth;
  int lfEscapement;
  int lfOrientation;
  int lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  char lfFaceName[LF_FACESIZE];
} LOGFONT, FAR* LPLOGFONT;

typedef struct tagTEXTMETRIC {
  int tmHeight;
  // Text is placed by the top of its cell, so drawing adds this to y to reach the baseline. The
  // underline goes one row below that, at y + tmAscent + 1.
  int tmAscent;
  int tmDescent;
  // Part of tmAscent, not added to it. Strikeout uses the difference: with an ascent of 13 and a
  // leading of 3 the line sits at 13 - 10 / 3 = row 10 of the cell.
  int tmInternalLeading;
  int tmExternalLeading;
  int tmAveCharWidth;
  int tmMaxCharWidth;
  int tmWeight;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmFirstChar;
  BYTE tmLastChar;
  BYTE tmDefaultChar;
  BYTE tmBreakChar;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
  // Added once per run, not per character: three advances of 7 with an overhang of 1 measure 22.
  // When adding up the widths of adjoining runs, take it off each run but the last.
  int tmOverhang;
  int tmDigitizedAspectX;
  int tmDigitizedAspectY;
} TEXTMETRIC, FAR* LPTEXTMETRIC;

HGDIOBJ WINAPI GetStockObject(int fnObject);
// Gives the object that was selected before. Keep it and select it again before deleting your own,
// so that nothing is deleted while a DC still uses it.
HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ hgdiobj);
BOOL WINAPI DeleteObject(HGDIOBJ hgdiobj);
HPEN WINAPI CreatePen(int fnPenStyle, int nWidth, COLORREF clrref);
HBRUSH WINAPI CreateSolidBrush(COLORREF clrref);
HFONT WINAPI CreateFontIndirect(const LOGFONT FAR* lplf);
HFONT WINAPI CreateFont(int nHeight, int nWidth, int nEscapement, int nOrientation, int fnWeight,
                        BYTE fbItalic, BYTE fbUnderline, BYTE fbStrikeOut, BYTE fbCharSet,
                        BYTE fbOutputPrecision, BYTE fbClipPrecision, BYTE fbQuality,
                        BYTE fbPitchAndFamily, LPCSTR lpszFace);

/* MoveTo gives the previous position: x in the low word, y in the high word. */
DWORD WINAPI MoveTo(HDC hdc, int nXPos, int nYPos);
// Hands back the old position in full ints. MoveTo packs it into two 16-bit words, so an x of -5
// returns as 0xFFFB and needs a cast to short.
BOOL WINAPI MoveToEx(HDC hdc, int nXPos, int nYPos, LPPOINT lpPoint);
BOOL WINAPI LineTo(HDC hdc, int nXEnd, int nYEnd);
BOOL WINAPI Rectangle(HDC hdc, int nLeftRect, int nTopRect, int nRightRect, int nBottomRect);
int WINAPI FrameRect(HDC hdc, LPCRECT lprc, HBRUSH hbr);
int WINAPI FillRect(HDC hdc, LPCRECT lprc, HBRUSH hbr);
void WINAPI InvertRect(HDC hdc, LPCRECT lprc);
BOOL WINAPI PatBlt(HDC hdc, int nLeftRect, int nTopRect, int nwidth, int nheight, DWORD fdwRop);
COLORREF WINAPI SetPixel(HDC hdc, int nXPos, int nYPos, COLORREF clrref);
COLORREF WINAPI GetPixel(HDC hdc, int nXPos, int nYPos);
BOOL WINAPI DrawIcon(HDC hdc, int x, int y, HICON hicon);

COLORREF WINAPI SetTextColor(HDC hdc, COLORREF clrref);
COLORREF WINAPI SetBkColor(HDC hdc, COLORREF clrref);
int WINAPI SetBkMode(HDC hdc, int fnBkMode);
// Calls ExtTextOut without a rectangle. The count is in bytes and the string needs no terminator;
// a negative count is refused rather than taken to mean the string's length.
BOOL WINAPI TextOut(HDC hdc, int nXStart, int nYStart, LPCSTR lpszString, int cbString);
// lpDx, when given, must hold cbString distances. They replace the font's advances for the pen and
// for the opaque background alike: two entries of 10 fill 20 pixels plus the overhang.
BOOL WINAPI ExtTextOut(HDC hdc, int nXStart, int nYStart, UINT fuOptions, LPCRECT lprc,
                       LPCSTR lpszString, UINT cbString, const int FAR* lpDx);
int WINAPI DrawText(HDC hdc, LPCSTR lpsz, int cb, LPRECT lprc, UINT fuFormat);
/* Width in the low word, height in the high word. */
DWORD WINAPI GetTextExtent(HDC hdc, LPCSTR lpszString, int cbString);
// An empty string still gives the cell height, with tmOverhang as its width. On failure the SIZE
// is left as it was, so check the result before using it.
BOOL WINAPI GetTextExtentPoint(HDC hdc, LPCSTR lpszString, int cbString, LPSIZE lpSize);
BOOL WINAPI GetTextMetrics(HDC hdc, LPTEXTMETRIC lptm);

int WINAPI GetDeviceCaps(HDC hdc, int iCapability);
// Can only shrink the area drawn in. To widen it again, call SaveDC beforehand and RestoreDC
// afterwards.
int WINAPI IntersectClipRect(HDC hdc, int nLeftRect, int nTopRect, int nRightRect, int nBottomRect);
int WINAPI SaveDC(HDC hdc);
BOOL WINAPI RestoreDC(HDC hdc, int nSavedDC);

HPALETTE WINAPI CreatePalette(const LOGPALETTE FAR* lplgpl);
// A palette goes into a DC through this call, not SelectObject, and its colours reach the system
// palette when RealizePalette follows.
HPALETTE WINAPI SelectPalette(HDC hdc, HPALETTE hpal, BOOL fPalBack);
// At depth 8 a change to the system palette calls the palette handler before this returns, so
// window procedures may run inside the call. If nothing changes, the handler is not called.
UINT WINAPI RealizePalette(HDC hdc);
UINT WINAPI GetNearestPaletteIndex(HPALETTE hpal, COLORREF clrref);
COLORREF WINAPI GetNearestColor(HDC hdc, COLORREF clrref);
UINT WINAPI GetPaletteEntries(HPALETTE hpal, UINT iStart, UINT cEntries, PALETTEENTRY FAR* lppe);

int WINAPI StretchDIBits(HDC hdc, int XDest, int YDest, int cxDest, int cyDest, int XSrc, int YSrc,
                         int cxSrc, int cySrc, const void FAR* lpvBits,
                         const BITMAPINFO FAR* lpbmi, UINT fuColorUse, DWORD fdwRop);
// Copies without scaling and can be fed in bands: each call passes cScanLines rows beginning at
// uStartScan, so the whole image need not be in memory.
int WINAPI SetDIBitsToDevice(HDC hdc, int XDest, int YDest, int cx, int cy, int XSrc, int YSrc,
                             UINT uStartScan, UINT cScanLines, const void FAR* lpvBits,
                             const BITMAPINFO FAR* lpbmi, UINT fuColorUse);

// Multiplies before dividing and rounds to the nearest: 8 points at 96 pixels an inch is MulDiv(8,
// 96, 72) = 11, where integer division gives 10.
int WINAPI MulDiv(int nMultiplicand, int nMultiplier, int nDivisor);

/* Rectangles. */
void WINAPI SetRect(LPRECT lprc, int nLeft, int nTop, int nRight, int nBottom);
void WINAPI SetRectEmpty(LPRECT lprc);
void WINAPI CopyRect(LPRECT lprcDst, LPCRECT lprcSrc);
// Moves each edge outward, so the size grows by twice the amount: {10, 10, 20, 20} by 2 becomes
// {8, 8, 22, 22}. Negative amounts shrink it.
void WINAPI InflateRect(LPRECT lprc, int xAmt, int yAmt);
void WINAPI OffsetRect(LPRECT lprc, int x, int y);
BOOL WINAPI IntersectRect(LPRECT lprcDst, LPCRECT lprcSrc1, LPCRECT lprcSrc2);
BOOL WINAPI UnionRect(LPRECT lprcDst, LPCRECT lprcSrc1, LPCRECT lprcSrc2);
BOOL WINAPI IsRectEmpty(LPCRECT lprc);
// Follows the half-open rule: for {0, 0, 10, 10} the point (0, 0) is inside and (10, 5) is not, so
// adjoining rectangles do not both claim a point.
BOOL WINAPI PtInRect(LPCRECT lprc, POINT pt);
BOOL WINAPI EqualRect(LPCRECT lprc1, LPCRECT lprc2);

#ifdef __cplusplus
}
#endif

#endif /* W16_WINDOWS_H */
