// diskfree.h - a drive's free-space record, and the free= limit of a drive.
//
// The record is FAT16-style: 512-byte sectors, clusters of a power of two
// up to 32 KiB, at most 65535 clusters. It comes from statvfs of the drive's
// folder, or, with free=, from the space that the drive offers its files
// minus what the files on it take now (each rounded up to whole clusters).
// With free= the drive enforces it: a write that needs more clusters than
// are free writes what fits in whole clusters and reports the short count,
// as a full disk does. The count of used space is kept as the layer writes,
// and counted again by walking the drive's folder when a write would not fit
// and at every query, so that space freed on the host is seen.
#pragma once

#include <cstddef>
#include <cstdint>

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

// A write through the layer made a file of OLDSIZE bytes NEWSIZE bytes long.
void DriveSpaceGrew(const MachineDrive& drive, uint64_t oldSize, uint64_t newSize);

// Space on DRIVE was freed (a delete or a truncation): count again when next needed.
void DriveSpaceStale(const MachineDrive& drive);

// Forgets every count.
void ResetDiskSpace();

}  // namespace w16
