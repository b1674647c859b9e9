/*
 * sysfile.h - putting an extracted shared library into place: into the
 * directory where the platform's search finds an installed copy, when the
 * new one is newer by its file date and time and no loaded module uses it,
 * or into the Windows system directory when the system has no copy.
 */
#ifndef SETUP_SYSFILE_H
#define SETUP_SYSFILE_H

#include <w16/windows.h>

/* SOURCE is the extracted file in DestDir. 1 when it was placed, retained
   or the user cancelled the in-use prompt (InstallCancelled is then 1 and
   SOURCE stays); 0 when the copy failed or SOURCE cannot be deleted. */
BOOL SystemFileInstall(LPCSTR source);

#endif
