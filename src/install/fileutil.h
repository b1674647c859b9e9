/*
 * fileutil.h - the path and file operations that the whole program uses
 * instead of calling the platform directly. They keep no state between calls;
 * only WriteWithRetry talks to the user (through AskDiskRetry).
 *
 * FileStamp: a file's DOS date (high 16 bits) and time (low 16 bits); compared
 * as unsigned numbers; 0 for none.
 */
#ifndef SETUP_FILEUTIL_H
#define SETUP_FILEUTIL_H

#include <w16/windows.h>

typedef DWORD FileStamp;

/* Joins the pieces (a null ends the list); a new MemAlloc block when dest is null. */
LPSTR BuildPath(LPSTR dest, ...);
BOOL CreateDirPath(LPCSTR path);
void PathDirPart(LPSTR dest, LPCSTR path);
LPCSTR PathNamePart(LPCSTR path);
LPSTR PathExtension(LPSTR dest, LPCSTR path);
LPSTR PathBaseName(LPSTR dest, LPCSTR path);
BOOL IsFullPath(LPCSTR path);
BOOL PathExists(LPCSTR path);
BOOL FileCanOpen(LPCSTR path);
DWORD FileSize(LPCSTR path);
BOOL FileDelete(LPCSTR path);
BOOL FileRename(LPCSTR oldPath, LPCSTR newPath);
FileStamp FileGetStamp(LPCSTR path);
BOOL FileSetStamp(LPCSTR path, FileStamp stamp);
BOOL FileCopy(LPCSTR dest, LPCSTR source);
BOOL WriteWithRetry(HFILE file, const void FAR* buffer, WORD count);
BOOL AskDiskRetry(void);
BOOL DriveHasRoom(int drive, DWORD bytes);
DWORD RoundToUnit(DWORD value, DWORD unit);

#endif
