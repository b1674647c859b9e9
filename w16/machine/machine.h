// machine.h - the open machine inside the layer: its drive table and settings.
//
// machine.cpp reads machine.ini into these records; the DOS services, the
// file calls and the drive queries read them. Not part of the program's
// interface (that is windows.h) nor of the tools' (that is layer.h).
#pragma once

#include <cstdint>
#include <string>

namespace w16 {

enum class DriveKind { Fixed, Removable, Remote, Cdrom };

// One drive of [drives], with its [drive X] section.
struct MachineDrive {
  char letter = 0;            // 'A'..'Z'
  DriveKind kind = DriveKind::Fixed;
  std::string root;           // host folder, absolute and canonical when it exists; "/" or no trailing '/'
  bool readOnly = false;      // readonly=yes: every change fails with ERROR_WRITE_PROTECT
  bool limited = false;       // free= was given: the drive offers freeBytes to its files and enforces it
  uint64_t freeBytes = 0;     // with limited: the space for files, in bytes, before any file is counted
  uint32_t cluster = 0;       // cluster= in bytes (a power of two, 512..32768); 0 when not given
  std::string label;          // label= (the volume label), empty for none
};

// The drive of LETTER (either case), or null when it is not in [drives] or
// no machine is open.
const MachineDrive* FindDrive(char letter);

// True when the absolute, normalised host path PATH lies in DRIVE's folder.
bool DriveFolderHolds(const MachineDrive& drive, const std::string& path);

// The drive whose folder holds the absolute, normalised host path PATH, the
// innermost when folders nest; null when none does.
const MachineDrive* DriveHolding(const std::string& path);

// True when the drive's host folder exists (else GetDriveType gives 1).
bool DriveFolderExists(const MachineDrive& drive);

// A module built on the machine (open files, caches, searches) registers,
// once, at static initialisation, how it drops what it holds; OpenMachine and
// CloseMachine run every such hook. The modules register themselves so that
// the machine never reaches up into the folders that stand on it.
struct MachineForgetHook {
  explicit MachineForgetHook(void (*forget)());
};

// Lets go of every previous-instance lock this process took.
void ReleaseInstanceLocks();

}  // namespace w16
