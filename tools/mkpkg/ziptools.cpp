// ziptools.cpp - ZIP archives in memory through minizip (see ziptools.h).
#include "ziptools.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unzip.h>
#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace mkpkg {
namespace {

// One archive as minizip's file functions see it: read from SOURCE, or
// written into SINK (which SOURCE then also names); or read from the SIZE
// bytes at OFFSET of the host file FD, piecewise.
struct MemoryFile {
  // For an archive in memory source is set; for a region of a host file both pointers are null and
  // fd takes over.
  const std::string* source;
  std::string* sink;
  size_t position = 0;
  int fd = -1;
  // Used with fd only. position counts from the start of the region, so minizip sees the region as
  // a whole file beginning at 0.
  uint64_t offset = 0, size = 0;

  // When writing, source is the sink's own string, so the size grows with what has been written.
  uint64_t Size() const { return fd >= 0 ? size : source->size(); }
};

// The stream is the MemoryFile passed as opaque. The name is ignored, so "memory" and "region" in
// the open calls are mere labels.
voidpf ZCALLBACK MemoryOpen(voidpf opaque, const void*, int) { return opaque; }

uLong ZCALLBACK MemoryRead(voidpf, voidpf stream, void* buffer, uLong size) {
  auto* file = static_cast<MemoryFile*>(stream);
  // Limits the read to what is left: at position 90 of 100, a request for 20 gives 10. minizip
  // recognises the end or a failure by the short count.
  uint64_t available = file->position < file->Size() ? file->Size() - file->position : 0;
  size_t count = static_cast<size_t>(std::min<uint64_t>(size, available));
  if (file->fd >= 0 && count != 0) {
    // pread leaves the descriptor's own position alone, so position is the one place that tracks
    // the reading. An error counts as zero bytes read.
    ssize_t got = pread(file->fd, buffer, count, static_cast<off_t>(file->offset + file->position));
    count = got > 0 ? static_cast<size_t>(got) : 0;
  } else {
    std::memcpy(buffer, file->source->data() + file->position, count);
  }
  file->position += count;
  return static_cast<uLong>(count);
}

uLong ZCALLBACK MemoryWrite(voidpf, voidpf stream, const void* buffer, uLong size) {
  auto* file = static_cast<MemoryFile*>(stream);
  // Without a sink the archive is open for reading, and a count of zero tells minizip that the
  // write failed.
  if (!file->sink) return 0;
  // Grows the string only when the write passes its end. minizip goes back to fill in a member's
  // CRC and sizes once they are known, and such a write must replace bytes without cutting what
  // follows.
  if (file->sink->size() < file->position + size) file->sink->resize(file->position + size);
  std::memcpy(&(*file->sink)[file->position], buffer, size);
  file->position += size;
  return size;
}

ZPOS64_T ZCALLBACK MemoryTell(voidpf, voidpf stream) {
  return static_cast<MemoryFile*>(stream)->position;
}

long ZCALLBACK MemorySeek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  auto* file = static_cast<MemoryFile*>(stream);
  uint64_t base = origin == ZLIB_FILEFUNC_SEEK_SET   ? 0
                  : origin == ZLIB_FILEFUNC_SEEK_CUR ? file->position
                                                     : file->Size();
  // The end itself is a valid position, where the next write appends. Going beyond it is refused,
  // so a write cannot leave a gap.
  if (base + offset > file->Size()) return -1;
  file->position = static_cast<size_t>(base + offset);
  return 0;
}

// There is nothing to release: the strings belong to the callers, and InspectZipFile closes its
// descriptor itself.
int ZCALLBACK MemoryClose(voidpf, voidpf) { return 0; }
int ZCALLBACK MemoryError(voidpf, voidpf) { return 0; }

// The table carries the address of FILE, which therefore has to stay in place until the archive is
// closed.
zlib_filefunc64_def MemoryFuncs(MemoryFile* file) {
  zlib_filefunc64_def funcs;
  funcs.zopen64_file = MemoryOpen;
  funcs.zread_file = MemoryRead;
  funcs.zwrite_file = MemoryWrite;
  funcs.ztell64_file = MemoryTell;
  funcs.zseek64_file = MemorySeek;
  funcs.zclose_file = MemoryClose;
  funcs.zerror_file = MemoryError;
  funcs.opaque = file;
  return funcs;
}

// An archive in memory opened for reading; closed with the object.
class MemoryZip {
 public:
  // Refers to the archive's string without copying it, so the string must outlive the object. If
  // the open fails, get() returns null and its users have to test for that.
  explicit MemoryZip(const std::string& archive) : file_{&archive, nullptr} {
    funcs_ = MemoryFuncs(&file_);
    zip_ = unzOpen2_64("memory", &funcs_);
  }
  ~MemoryZip() {
    if (zip_) unzClose(zip_);
  }
  // A copy would close the same handle twice, and the handle would still point at the first
  // object's file_.
  MemoryZip(const MemoryZip&) = delete;
  MemoryZip& operator=(const MemoryZip&) = delete;
  unzFile get() const { return zip_; }

 private:
  MemoryFile file_;
  zlib_filefunc64_def funcs_;
  unzFile zip_ = nullptr;
};

// The members of an opened archive's central directory.
bool ListMembers(unzFile zip, std::vector<ZipMember>* members, std::string* error) {
  members->clear();
  if (!zip) {
    *error = "not a ZIP archive (no readable central directory)";
    return false;
  }
  int result = unzGoToFirstFile(zip);
  while (result == UNZ_OK) {
    unz_file_info64 info;
    char name[1024];
    // Leaving the loop here keeps result at UNZ_OK, which the test after the loop reports as
    // damage.
    if (unzGetCurrentFileInfo64(zip, &info, name, sizeof(name), nullptr, 0, nullptr, 0) != UNZ_OK)
      break;
    ZipMember member;
    // size_filename is the stored length and may exceed the buffer, so a name of 1500 bytes is cut
    // to 1023.
    member.name.assign(name, std::min<size_t>(info.size_filename, sizeof(name) - 1));
    member.method = static_cast<uint16_t>(info.compression_method);
    member.flags = static_cast<uint16_t>(info.flag);
    member.crc = static_cast<uint32_t>(info.crc);
    member.dosDate = static_cast<uint32_t>(info.dosDate);
    member.compressedSize = info.compressed_size;
    member.size = info.uncompressed_size;
    members->push_back(member);
    result = unzGoToNextFile(zip);
  }
  // Reaching the end of the list is the one good way out of the loop; members gathered before a
  // failure remain in the list.
  if (result != UNZ_END_OF_LIST_OF_FILE) {
    *error = "damaged central directory";
    return false;
  }
  return true;
}

}  // namespace

// The date goes in the upper 16 bits and the time in the lower, in local time. Zero, which has
// month 0 and so is no real date, stands for a file that cannot be examined.
uint32_t HostDosStamp(const std::string& hostFile) {
  struct stat st;
  if (stat(hostFile.c_str(), &st) != 0) return 0;
  std::tm local{};
  time_t when = st.st_mtime;
  localtime_r(&when, &local);
  int year = local.tm_year + 1900;
  // The year has seven bits counted from 1980. Earlier times become 1980-01-01 00:00:00 and later
  // ones 2107-12-31 23:59:58, where a plain shift would spoil the field.
  if (year < 1980) return (1u << 5 | 1u) << 16;
  if (year > 2107) return ((127u << 9 | 12u << 5 | 31u) << 16) | (23u << 11 | 59u << 5 | 29u);
  uint32_t date =
      static_cast<uint32_t>((year - 1980) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
  // Seconds are stored in steps of two, so 13:45:31 is kept as 13:45:30.
  uint32_t time = static_cast<uint32_t>(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2);
  return date << 16 | time;
}

// Prints the fields as stored without judging them, so that an invalid stamp can be shown in a
// message: 0 gives 1980-00-00 00:00:00.
std::string DosStampText(uint32_t dosDate) {
  char text[32];
  uint32_t date = dosDate >> 16, time = dosDate & 0xFFFF;
  std::snprintf(text, sizeof(text), "%04u-%02u-%02u %02u:%02u:%02u", 1980 + (date >> 9),
                (date >> 5) & 15, date & 31, time >> 11, (time >> 5) & 63, (time & 31) * 2);
  return text;
}

// CONTENT must not be the same string as *archive, which is emptied first. After a failure
// *archive may hold an incomplete file.
bool MakeOneMemberZip(const std::string& content, const std::string& memberName, uint32_t dosDate,
                      std::string* archive, std::string* error) {
  archive->clear();
  MemoryFile file{archive, archive};
  zlib_filefunc64_def funcs = MemoryFuncs(&file);
  zipFile zip = zipOpen2_64("memory", APPEND_STATUS_CREATE, nullptr, &funcs);
  if (!zip) {
    *error = "cannot start a ZIP archive";
    return false;
  }
  zip_fileinfo info{};
  info.dosDate = dosDate;
  bool ok = zipOpenNewFileInZip64(zip, memberName.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                  Z_DEFLATED, Z_BEST_COMPRESSION,
                                  content.size() >= 0xFFFFFFFFull) == ZIP_OK;
  for (size_t done = 0; ok && done < content.size();) {
    // minizip takes the length as an unsigned int, so the content goes in pieces of at most 1 MiB.
    // Empty content skips the loop and gives an empty member.
    unsigned chunk = static_cast<unsigned>(std::min<size_t>(content.size() - done, 1u << 20));
    ok = zipWriteInFileInZip(zip, content.data() + done, chunk) == ZIP_OK;
    done += chunk;
  }
  // Each close stands before ok in its expression so that it runs even after a failure; zipClose
  // writes the central directory and frees the handle.
  ok = zipCloseFileInZip(zip) == ZIP_OK && ok;
  ok = zipClose(zip, nullptr) == ZIP_OK && ok;
  if (!ok) *error = "deflating " + memberName + " failed";
  return ok;
}

// Reads the central directory alone; the members' data is not inflated, which is what TestZip
// does.
bool InspectZip(const std::string& archive, std::vector<ZipMember>* members, std::string* error) {
  MemoryZip opened(archive);
  return ListMembers(opened.get(), members, error);
}

// OFFSET and SIZE are not compared with the file's real length; where the region runs past it,
// reads come back short.
bool InspectZipFile(const std::string& path, uint64_t offset, uint64_t size,
                    std::vector<ZipMember>* members, std::string* error) {
  MemoryFile file{nullptr, nullptr};
  file.fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (file.fd < 0) {
    *error = path + ": cannot be read";
    return false;
  }
  file.offset = offset;
  file.size = size;
  zlib_filefunc64_def funcs = MemoryFuncs(&file);
  unzFile zip = unzOpen2_64("region", &funcs);
  bool ok = ListMembers(zip, members, error);
  // The handle goes before the descriptor that its file functions read from.
  if (zip) unzClose(zip);
  close(file.fd);
  return ok;
}

bool TestZip(const std::string& archive, std::string* error) {
  MemoryZip opened(archive);
  unzFile zip = opened.get();
  if (!zip) {
    *error = "not a ZIP archive";
    return false;
  }
  std::vector<char> buffer(1 << 16);
  bool ok = true;
  for (int result = unzGoToFirstFile(zip); ok && result == UNZ_OK; result = unzGoToNextFile(zip)) {
    unz_file_info64 info;
    ok = unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) == UNZ_OK &&
         unzOpenCurrentFile(zip) == UNZ_OK;
    uint64_t total = 0;
    int got = 0;
    while (ok && (got = unzReadCurrentFile(zip, buffer.data(), buffer.size())) > 0) total += got;
    if (ok) {
      // Closing a fully read member is where minizip reports a CRC mismatch, so its result counts.
      // got is 0 at a proper end and negative after an inflate error.
      int closed = unzCloseCurrentFile(zip);
      ok = got == 0 && closed == UNZ_OK && total == info.uncompressed_size;
    }
  }
  if (!ok) *error = "a member does not inflate to its stored size and CRC";
  return ok;
}

}  // namespace mkpkg
