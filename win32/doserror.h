// doserror.h - the DOS error code of the last failed Win32 call, for the
// _dos_ calls of the shim (dosfile.cpp, dosfind.cpp, diskfree.cpp).
#pragma once

#include <w16/windows.h>

namespace win32shim {

// Win32 codes below 90 are the DOS codes themselves; the few that DOS spells
// otherwise are mapped as DOS reports them (an existing name or a directory
// not empty: access denied; a bad name: path not found).
unsigned DosErrorOf(DWORD error);
inline unsigned LastDosError() { return DosErrorOf(GetLastError()); }

// FILETIME and the DOS packed date and time, in the local time of the
// instant (daylight saving as it was then), 2-second steps, 1980 to 2107.
bool DosStampOf(const FILETIME& utc, WORD* date, WORD* time);
bool FileTimeOf(WORD date, WORD time, FILETIME* utc);

}  // namespace win32shim
