// path.h - DOS paths onto host paths: the one place where they are mapped.
//
// A DOS path has an optional drive letter and colon, components separated by
// '\' or '/', and is relative to the current drive and its current directory
// unless it begins with a separator. "." is dropped, ".." goes up and stops
// at the drive's root. Each existing component is matched without regard to
// case (dircache.h); a missing last component is mapped as written. A path
// never leaves its drive's folder: a symbolic link whose target lies outside
// the drive is not followed (ERROR_ACCESS_DENIED).
#pragma once

#include <string>

#include "machine/machine.h"

namespace w16 {

struct ResolvedPath {
  const MachineDrive* drive = nullptr;
  std::string host;        // the host path named
  std::string parentHost;  // the host directory that holds it (the root itself for the root)
  std::string dos;         // the full DOS path in upper case: "C:\ZUB25\VORA.EXE", "C:\"
  std::string name;        // the last component as written; empty for the root
  bool isRoot = false;     // the path names the drive's root directory
  bool exists = false;     // the last component was found (always for the root)
  bool isDir = false;      // it exists and is a directory (a link to one counts)
  bool parentSeen = false; // the last name was missing from parentHost as the host has it now
};

enum class LastPart {
  Name,     // an ordinary name: looked up, mapped as written when missing
  Pattern,  // a search pattern: may hold '*' and '?', is not looked up
  // A name that the call is about to create, write, rename or delete: as
  // Name, and then checked on the host itself, past every cached listing,
  // so that a file or directory swapped for a link since it was cached
  // cannot carry the write out of the drive.
  Change,
};

// Resolves DOSPATH. 0, or the DOS error: ERROR_INVALID_DRIVE (no machine, no
// such drive), ERROR_NOT_READY (the drive's folder is missing),
// ERROR_PATH_NOT_FOUND (a directory on the way is missing, or a name holds
// a character DOS does not allow), ERROR_FILE_NOT_FOUND (the last name does),
// ERROR_ACCESS_DENIED (a link leaves the drive, or for Change, a link that
// leads nowhere).
//
// CHECK says when the drive's folder is looked at: First, before anything
// else; or ByCaller, for a caller whose next step asks the host about a path
// inside the drive in any case, which shows the folder is there. When that
// step fails, the caller passes its error through DriveError, so that a
// missing folder gives ERROR_NOT_READY just as the check first would have;
// the resolution's own errors come through it already.
enum class DriveCheck { First, ByCaller };
unsigned ResolveDosPath(const char* dosPath, LastPart last, ResolvedPath* out,
                        DriveCheck check = DriveCheck::First);

// ERROR: ERROR_NOT_READY instead when it is an error and the folder of the
// resolved path's drive is gone (not looked at again when the resolution saw
// the last name's directory on the host, which shows the folder was there).
unsigned DriveError(const ResolvedPath& resolved, unsigned error);

// The current drive letter and the current directory of a drive ("\" or
// "\ZUB25"), in upper case. They start at the DOS name of the host's current
// directory when a drive holds it, else at C:\.
char CurrentDrive();
std::string CurrentDirectory(char drive);

// The program's own directory in DOS form (set by the entry); empty when unset.
const std::string& ProgramDirectoryDos();

// The host path of NAME inside host directory DIR.
std::string JoinHost(const std::string& dir, const std::string& name);

// True when HOSTPATH (which must exist) lies inside DRIVE's folder once
// every link is followed.
bool InsideDrive(const MachineDrive& drive, const std::string& hostPath);

// Resets the current directories and the program directory.
void ResetPathState();

}  // namespace w16
