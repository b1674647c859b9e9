// marker.h - the marker resource of a setup program: where in a host file
// it lies, and what it holds. Read piecewise, so that a setup program that
// carries a large package is never held in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace mkpkg {

// Positions of the marker bytes in the host file PATH that lie where the
// program reads its resources (the patch needs exactly one). False and one
// line in *error when the file cannot be read.
bool FindMarkers(const std::string& path, std::vector<uint64_t>* found, std::string* error);

// The package offset and the text of the marker resource's 32 bytes.
uint32_t MarkerOffset(const std::string& resource);
std::string MarkerText(const std::string& resource);

// The marker resource's 32 bytes at AT in PATH; false when they are not all there.
bool ReadMarker(const std::string& path, uint64_t at, std::string* resource);

}  // namespace mkpkg
