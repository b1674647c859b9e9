// marker.cpp - finding and reading the marker resource (see marker.h).
//
// In a host ELF executable the marker's bytes also turn up in the debug
// information (the constant's value); only a copy inside a section that is
// loaded is the resource the program reads.
#include "marker.h"

#include <fcntl.h>
#include <unistd.h>

#include "package/package.h"
#include "pkgencode.h"

namespace mkpkg {
namespace {

// A host file open for reading, closed with the object.
class HostReader {
 public:
  explicit HostReader(const std::string& path) : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~HostReader() {
    if (fd_ >= 0) close(fd_);
  }
  HostReader(const HostReader&) = delete;
  HostReader& operator=(const HostReader&) = delete;
  bool ok() const { return fd_ >= 0; }
  // Up to COUNT bytes at AT (fewer at the end of the file); false on an error.
  bool Read(uint64_t at, size_t count, std::string* out) const {
    out->resize(count);
    size_t done = 0;
    while (done < count) {
      ssize_t got = pread(fd_, &(*out)[done], count - done, static_cast<off_t>(at + done));
      if (got < 0) return false;
      if (got == 0) break;
      done += static_cast<size_t>(got);
    }
    out->resize(done);
    return true;
  }

 private:
  int fd_;
};

uint64_t Little(const std::string& bytes, size_t at, int width) {
  uint64_t value = 0;
  for (int i = width - 1; i >= 0; --i)
    value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// The loaded sections of a 64-bit little-endian ELF file as (offset, size)
// pairs; false when the file is no such ELF file (then every match counts).
bool LoadedSections(const HostReader& file, std::vector<std::pair<uint64_t, uint64_t>>* sections) {
  static const char kElfMagic[4] = {0x7f, 'E', 'L', 'F'};
  std::string head;
  if (!file.Read(0, 64, &head) || head.size() < 64 || head.compare(0, 4, kElfMagic, 4) != 0 ||
      head[4] != 2 || head[5] != 1)
    return false;
  uint64_t table = Little(head, 0x28, 8);
  uint64_t entrySize = Little(head, 0x3A, 2), count = Little(head, 0x3C, 2);
  std::string entries;
  if (entrySize < 0x28 || !file.Read(table, count * entrySize, &entries) ||
      entries.size() != count * entrySize)
    return false;
  const uint64_t kNoBits = 8, kAlloc = 2;
  for (uint64_t i = 0; i < count; ++i) {
    size_t header = static_cast<size_t>(i * entrySize);
    uint64_t type = Little(entries, header + 4, 4), flags = Little(entries, header + 8, 8);
    if (type != kNoBits && (flags & kAlloc))
      sections->push_back({Little(entries, header + 0x18, 8), Little(entries, header + 0x20, 8)});
  }
  return true;
}

}  // namespace

bool FindMarkers(const std::string& path, std::vector<uint64_t>* found, std::string* error) {
  found->clear();
  HostReader file(path);
  if (!file.ok()) {
    *error = path + ": cannot be read";
    return false;
  }
  std::vector<std::pair<uint64_t, uint64_t>> sections;
  bool elf = LoadedSections(file, &sections);
  const std::string marker = pkgencode::MarkerBytes();
  // Chunks overlap by the marker's length less one, so a marker that
  // straddles two chunks is seen once, in the second.
  const size_t kChunk = 1 << 20;
  std::string chunk;
  for (uint64_t base = 0;; base += kChunk) {
    if (!file.Read(base, kChunk + marker.size() - 1, &chunk)) {
      *error = path + ": cannot be read";
      return false;
    }
    for (size_t at = chunk.find(marker); at != std::string::npos && at < kChunk;
         at = chunk.find(marker, at + 1)) {
      bool loaded = !elf;
      for (const auto& section : sections)
        if (base + at >= section.first && base + at - section.first < section.second) loaded = true;
      if (loaded) found->push_back(base + at);
    }
    if (chunk.size() < kChunk + marker.size() - 1) return true;
  }
}

uint32_t MarkerOffset(const std::string& resource) {
  return static_cast<uint32_t>(Little(resource, MARKER_OFFSET_AT, 4));
}

std::string MarkerText(const std::string& resource) {
  std::string text = resource.substr(MARKER_TEXT_AT, MARKER_TEXT_FIELD);
  return text.substr(0, std::min<size_t>(text.find('\0'), MARKER_TEXT_FIELD - 1));
}

bool ReadMarker(const std::string& path, uint64_t at, std::string* resource) {
  HostReader file(path);
  return file.ok() && file.Read(at, MARKER_RESOURCE_SIZE, resource) &&
         resource->size() == MARKER_RESOURCE_SIZE;
}

}  // namespace mkpkg
