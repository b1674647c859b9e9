// ziptools.h - the ZIP archives of a package: making the one-member archive
// of a host file in memory, reading an archive's central directory (in
// memory, or where it lies in a host file, read piecewise), and testing that
// every member inflates to its stored CRC. minizip over zlib does the
// format; these only move the bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mkpkg {

struct ZipMember {
  std::string name;
  uint16_t method = 0;  // 0 stored, 8 deflated
  uint16_t flags = 0;   // bit 0: encrypted
  uint32_t crc = 0;
  uint32_t dosDate = 0;  // DOS date in the high word, time in the low word
  uint64_t compressedSize = 0;
  uint64_t size = 0;
};

// The DOS stamp of a host file's modification time in local time (2-second
// steps; before 1980 gives 1980-01-01, after 2107 the last day of 2107).
uint32_t HostDosStamp(const std::string& hostFile);
std::string DosStampText(uint32_t dosDate);

// A ZIP archive holding CONTENT as one deflated member.
bool MakeOneMemberZip(const std::string& content, const std::string& memberName, uint32_t dosDate,
                      std::string* archive, std::string* error);

// The members listed in the central directory.
bool InspectZip(const std::string& archive, std::vector<ZipMember>* members, std::string* error);
// The same for the SIZE bytes at OFFSET of the host file PATH.
bool InspectZipFile(const std::string& path, uint64_t offset, uint64_t size,
                    std::vector<ZipMember>* members, std::string* error);

// Inflates every member and checks its size and CRC.
bool TestZip(const std::string& archive, std::string* error);

}  // namespace mkpkg
