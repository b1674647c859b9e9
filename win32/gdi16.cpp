// gdi16.cpp - the 16-bit forms of three calls whose Win32 forms differ:
// GetDriveType by drive index, and MoveTo and GetTextExtent, which give
// their two figures packed in one DWORD.
#define W16_SHIM_SOURCE
#include <w16/windows.h>

// GetDriveType: 0 for A. A letter that names no drive at all gives 0, as
// on the 16-bit platform (Win32 says DRIVE_NO_ROOT_DIR, which the program
// takes for the end of the drives); 1 stays for a drive whose root is gone.
// The 16-bit platform knew removable, fixed and remote drives; a CD-ROM
// showed as remote (its redirector) and a RAM disk as fixed, so those Win32
// kinds are reported so.
UINT WINAPI GetDriveType16(int drive) {
  if (drive < 0 || drive >= 26 || !(GetLogicalDrives() & (1UL << drive))) return DRIVE_UNKNOWN;
  char root[4] = {static_cast<char>('A' + drive), ':', '\\', 0};
  UINT kind = GetDriveTypeA(root);
  if (kind == DRIVE_CDROM) return DRIVE_REMOTE;
  if (kind == DRIVE_RAMDISK) return DRIVE_FIXED;
  return kind;
}

DWORD WINAPI MoveTo(HDC dc, int x, int y) {
  POINT previous = {0, 0};
  if (!MoveToEx(dc, x, y, &previous)) return 0;
  return MAKELONG(previous.x, previous.y);
}

DWORD WINAPI GetTextExtent(HDC dc, LPCSTR text, int count) {
  SIZE size = {0, 0};
  if (!GetTextExtentPoint32A(dc, text, count, &size)) return 0;
  return MAKELONG(size.cx, size.cy);
}
