// diskfree.h - a drive's free-space record, and the free= limit of a drive.
//
// The record is FAT16-style: 512-byte sectors, clusters of a power of two
// up to 32 KiB, at most 65535 clusters. It comes from statvfs of the drive's
// folder, or, with free=, from the space that the drive offers its files
// minus what the files on it take now (each rounded up to whole clusters).
// With free= the drive enforces it: a write that needs more clusters than
// are free writes what fits in whole clusters and reports the short count,
// as a full disk does.
//
// The used space is counted once (the files under the drive's folder on its
// own file system, links not followed), directory by directory, and then
// kept up to date by every change the layer makes, so a write costs no
// walk. Space freed or taken on the host behind the layer's back (a test or
// a person deleting files, then Retry) is still seen: a query first checks
// the modification time of every directory of the drive (one lstat each; a
// file made, removed or renamed changes its directory's time) and reads
// again only those that changed; a write that does not fit by the count
// always counts the whole drive again before it is cut short, so that a
// file cut in place on the host shows there too. What a query does not see
// is a file that the host (or another program of the machine) grew or cut
// in place, in a directory whose listing did not change: that shows at the
// next listing change there, or at a write that does not fit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "machine/machine.h"
#include "w16/windows.h"

namespace w16 {

// Bytes per cluster that the drive reports.
uint32_t DriveClusterBytes(const MachineDrive& drive);

// Fills *record; 0, or ERROR_NOT_READY when the drive's folder cannot be asked.
unsigned DriveFreeRecord(const MachineDrive& drive, struct diskfree_t* record);

// How many of COUNT bytes written at OFFSET into a file of SIZE bytes fit on
// DRIVE (COUNT itself on a drive without free=).
size_t DriveWriteFits(const MachineDrive& drive, uint64_t size, uint64_t offset, size_t count);

// What a change of the drive through the layer touched in its directory.
enum class DriveChange {
  Data,         // a file's data alone (a write, a cut)
  Listing,      // a file made or removed in it
  Directories,  // a directory made, removed or renamed in it
};

// A change of the drive through the layer is bracketed by these two; DIR is
// the host directory that holds the file or the directory changed. Starts
// first reads DIR again when the host changed it since the count last saw
// it, so that no change of the host's is taken for the layer's own. Done
// adds the change of a file from OLDSIZE to NEWSIZE bytes (both 0 when no
// file's data changed) and stamps DIR anew; for Directories it reads DIR
// again, with what lies below it that the count does not know.
void DriveChangeStarts(const MachineDrive& drive, const std::string& dir);
void DriveChangeDone(const MachineDrive& drive, const std::string& dir, DriveChange change,
                     uint64_t oldSize, uint64_t newSize);

// Directories read for the count of a limited drive since the reset (for
// tests of the count).
uint64_t DriveSpaceReads();

// Forgets every count.
void ResetDiskSpace();

}  // namespace w16
