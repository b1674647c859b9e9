// attrib.h - DOS attributes of host files and directories.
//
// Read-only is a host file without its owner's write permission. Hidden,
// system and archive live in the extended attribute user.DOSATTRIB, in the
// text form "0x22" that other DOS emulation on Linux writes, where the file
// system has extended attributes; a name beginning with a dot counts as
// hidden. Directories carry _A_SUBDIR (their read-only bit, too, is kept in
// the extended attribute, since a host directory without write permission
// would refuse new files, which a DOS directory does not). A file without
// the extended attribute reports _A_ARCH, as DOS marks every written file.
#pragma once

#include <sys/stat.h>

#include <string>

#include "machine/machine.h"

namespace w16 {

// The attribute byte of the existing entry HOSTPATH (ST from stat, which
// follows links); ROOT gives the drive root's (see attrib.cpp).
unsigned EntryAttributes(const MachineDrive& drive, const std::string& hostPath,
                         const struct stat& st, bool root);

// Sets the attributes of the existing entry; 0 or the DOS error.
unsigned SetEntryAttributes(const MachineDrive& drive, const std::string& hostPath,
                            const struct stat& st, unsigned attrib);

// Forgets which drives lack extended attributes.
void ResetAttributeState();

}  // namespace w16
