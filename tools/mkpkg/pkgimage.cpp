// pkgimage.cpp - the package block as bytes (see pkgimage.h).
#include "pkgimage.h"

#include <cstring>

#include "manifest.h"

namespace mkpkg {
namespace {

const char kMarker[8] = {'_', 'V', 'e', 'z', 'o', 'Z', '_', '\0'};

// Appends the low byte first and keeps just the low 16 bits, so 0x1234 becomes the bytes 34 12.
// Counts and lengths passed here have to be 65535 or less, or the reader gets a different number.
void PutWord(std::string& out, uint32_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

void PutDword(std::string& out, uint32_t value) {
  PutWord(out, value & 0xFFFF);
  PutWord(out, value >> 16);
}

// The length word counts the text's bytes without a terminator. Field widths are not tested on
// this side; a text too long for its field is refused when DecodePackage reads it back.
void PutString(std::string& out, const std::string& text) {
  PutWord(out, static_cast<uint32_t>(text.size()));
  out += text;
}

// Reads fields in order; the first failure is kept with what was being read.
class Cursor {
 public:
  // Holds a reference to the file's bytes, which have to outlive the cursor. The start may lie
  // past the end, since the first read tests it.
  Cursor(const std::string& file, uint64_t at) : file_(file), at_(at) {}

  bool Word(uint16_t* value, const char* what) {
    if (!Have(2, what)) return false;
    *value = static_cast<uint16_t>(Byte(0) | Byte(1) << 8);
    at_ += 2;
    return true;
  }
  bool Dword(uint32_t* value, const char* what) {
    if (!Have(4, what)) return false;
    *value = Byte(0) | Byte(1) << 8 | Byte(2) << 16 | static_cast<uint32_t>(Byte(3)) << 24;
    at_ += 4;
    return true;
  }
  bool Bytes(size_t count, std::string* out, const char* what) {
    if (!Have(count, what)) return false;
    out->assign(file_, at_, count);
    at_ += count;
    return true;
  }
  // FIELD is the size of the program's buffer with its terminating zero, so the text may be one
  // shorter: with a field of 144, a length of 143 passes and 144 fails.
  bool String(size_t field, std::string* out, const std::string& what) {
    uint16_t length;
    if (!Word(&length, what.c_str())) return false;
    if (length > field - 1)
      return Fail(what + " is " + std::to_string(length) + " characters, its field holds " +
                  std::to_string(field - 1));
    return Bytes(length, out, what.c_str());
  }
  // The list is sized from the count before a pair is read; as a word, the count bounds it at
  // 65535 pairs. After a failure the pairs not reached stay empty.
  bool Pairs(std::vector<std::pair<std::string, std::string>>* list, const char* what) {
    uint16_t count;
    if (!Word(&count, what)) return false;
    list->resize(count);
    for (auto& pair : *list)
      if (!String(128, &pair.first, what) || !String(128, &pair.second, what)) return false;
    return true;
  }
  // Returns false so that a caller can return or assign the result in the same statement.
  bool Fail(const std::string& message) {
    error_ = message;
    return false;
  }
  uint64_t at() const { return at_; }
  const std::string& error() const { return error_; }

 private:
  // The limit is the end of the whole file, not of the package. In a file of 100 bytes with the
  // cursor at 98, a word still fits and a dword fails.
  bool Have(size_t count, const char* what) {
    if (at_ + count <= file_.size()) return true;
    return Fail(std::string("cut short inside ") + what);
  }
  // Goes through unsigned char because a plain char may be signed: a byte of 0x80 or more would
  // then spread ones over the higher bytes when combined. Have must have passed for the bytes
  // read.
  uint32_t Byte(size_t i) const { return static_cast<unsigned char>(file_[at_ + i]); }

  const std::string& file_;
  uint64_t at_;
  std::string error_;
};

}  // namespace

// The order of the calls is the format itself, and DecodePackage reads in the same order, so a
// change here needs its match there. Archive offsets are not written; the reader works them out
// from the archive sizes.
std::string EncodeHeader(const PackageImage& image) {
  std::string out = "RS";
  for (const std::string* text : {&image.reserved1, &image.reserved2, &image.reserved3,
                                  &image.title, &image.record, &image.welcome, &image.notFound})
    PutString(out, *text);
  PutWord(out, image.version);
  PutWord(out, static_cast<uint32_t>(image.numbers.size()));
  for (uint32_t number : image.numbers) PutDword(out, number);
  // An empty list still gets its count word of zero, because the reader expects both lists to be
  // present.
  for (const auto* list : {&image.reservedPairs, &image.renames}) {
    PutWord(out, static_cast<uint32_t>(list->size()));
    for (const auto& pair : *list) {
      PutString(out, pair.first);
      PutString(out, pair.second);
    }
  }
  PutWord(out, static_cast<uint32_t>(image.dirs.size()));
  for (const std::string& dir : image.dirs) PutString(out, dir);
  PutWord(out, static_cast<uint32_t>(image.builds.size()));
  for (uint16_t build : image.builds) PutWord(out, build);
  PutWord(out, static_cast<uint32_t>(image.entries.size()));
  for (const ImageEntry& entry : image.entries) {
    PutString(out, entry.name);
    PutDword(out, entry.installedSize);
    PutDword(out, entry.archiveSize);
  }
  return out;
}

// Works in two steps: the cursor reads the fields, then the archive positions are added up from
// the table. On failure *image holds what was read so far and should not be used.
bool DecodePackage(const std::string& file, uint64_t start, PackageImage* image,
                   std::string* error) {
  *image = PackageImage();
  Cursor in(file, start);
  std::string signature;
  if (!in.Bytes(2, &signature, "the signature") || signature != "RS") {
    *error = "no package signature \"RS\" at position " + std::to_string(start);
    return false;
  }
  // One count serves each list in turn. The chains stop at the first failure, and the loops test
  // ok before count, so a count left from an earlier list is not used for a later one.
  uint16_t count = 0;
  bool ok = in.String(144, &image->reserved1, "reserved text 1") &&
            in.String(64, &image->reserved2, "reserved text 2") &&
            in.String(128, &image->reserved3, "reserved text 3") &&
            in.String(64, &image->title, "the title") &&
            in.String(32, &image->record, "the record text") &&
            in.String(512, &image->welcome, "the welcome text") &&
            in.String(256, &image->notFound, "the not-found text") &&
            in.Word(&image->version, "the version") && in.Word(&count, "the number list");
  for (uint16_t i = 0; ok && i < count; ++i) {
    uint32_t number;
    ok = in.Dword(&number, "the number list");
    image->numbers.push_back(number);
  }
  ok = ok && in.Pairs(&image->reservedPairs, "the reserved pair list") &&
       in.Pairs(&image->renames, "the rename list") && in.Word(&count, "the directory list");
  for (uint16_t i = 0; ok && i < count; ++i) {
    image->dirs.emplace_back();
    ok = in.String(128, &image->dirs.back(), "the directory list");
  }
  ok = ok && in.Word(&count, "the accepted builds");
  // Tested before the builds are read, so that an excessive count is reported as such and not as a
  // file cut short.
  if (ok && count > 64) ok = in.Fail(std::to_string(count) + " accepted builds; at most 64 fit");
  for (uint16_t i = 0; ok && i < count; ++i) {
    uint16_t build;
    ok = in.Word(&build, "the accepted builds");
    image->builds.push_back(build);
  }
  ok = ok && in.Word(&count, "the file table's count");
  for (uint16_t i = 0; ok && i < count; ++i) {
    ImageEntry entry;
    uint16_t length = 0;
    std::string what = "file table entry " + std::to_string(i);
    // A name here has no fixed field, so its length word is taken as it is and the name is judged
    // by EntryNameProblem afterwards.
    ok = in.Word(&length, what.c_str()) && in.Bytes(length, &entry.name, what.c_str()) &&
         in.Dword(&entry.installedSize, what.c_str()) && in.Dword(&entry.archiveSize, what.c_str());
    // ok comes first so that a failed read keeps its own message and a name that was not fully
    // read is not judged.
    if (ok && !EntryNameProblem(entry.name).empty())
      ok = in.Fail(what + " named '" + entry.name + "': " + EntryNameProblem(entry.name));
    image->entries.push_back(entry);
  }
  if (!ok) {
    *error = "damaged package: " + in.error();
    return false;
  }
  // The archives lie end to end in table order, right after the table. If the table ends at 1000
  // and the sizes are 300 and 50, the offsets are 1000 and 1300 and the last archive ends at 1350.
  uint64_t position = in.at();
  for (ImageEntry& entry : image->entries) {
    entry.archiveOffset = position;
    position += entry.archiveSize;
    // An archive may end exactly at the end of the file, and further bytes after the last archive
    // are accepted.
    if (position > file.size()) {
      *error = "damaged package: the archive of " + entry.name + " runs past the end of the file";
      return false;
    }
  }
  return true;
}

namespace {

// Starts at the highest byte and shifts down to the lowest: the bytes 34 12 give 0x12, then
// 0x1234. There is no bounds test here, so callers check the range first.
uint64_t Little(const std::string& file, size_t at, int bytes) {
  uint64_t value = 0;
  for (int i = bytes - 1; i >= 0; --i)
    value = value << 8 | static_cast<unsigned char>(file[at + i]);
  return value;
}

// In a host ELF executable the marker's bytes also turn up in the debug
// information (the constant's value); only a copy inside a section that is
// loaded is the resource the program reads. Gives false when FILE is not a
// well-formed 64-bit little-endian ELF file, so every match counts.
bool InLoadedSection(const std::string& file, size_t at, bool* loaded) {
  static const char kElfMagic[4] = {0x7f, 'E', 'L', 'F'};
  // 64 bytes is the size of the ELF64 header, so the header fields read below lie within the file.
  // When this returns false, *loaded keeps the caller's value.
  if (file.size() < 64 || file.compare(0, 4, kElfMagic, 4) != 0 || file[4] != 2 || file[5] != 1)
    return false;
  uint64_t table = Little(file, 0x28, 8);
  uint64_t entrySize = Little(file, 0x3A, 2), count = Little(file, 0x3C, 2);
  // An entry needs 0x28 bytes for the size field at 0x20 to be inside it. The table's position is
  // compared first, so the subtraction after it cannot wrap.
  if (entrySize < 0x28 || table > file.size() || count * entrySize > file.size() - table)
    return false;
  *loaded = false;
  for (uint64_t i = 0; i < count; ++i) {
    size_t header = static_cast<size_t>(table + i * entrySize);
    const uint64_t kNoBits = 8, kAlloc = 2;
    uint64_t type = Little(file, header + 4, 4), flags = Little(file, header + 8, 8);
    uint64_t offset = Little(file, header + 0x18, 8), size = Little(file, header + 0x20, 8);
    // A section without file bytes cannot hold the marker, whatever its offset says. Subtracting
    // after the first comparison avoids an overflow of offset + size: with offset 4096 and size
    // 100, position 4195 is inside and 4196 is not.
    if (type != kNoBits && (flags & kAlloc) && at >= offset && at - offset < size) *loaded = true;
  }
  return true;
}

}  // namespace

std::vector<size_t> FindMarkers(const std::string& file) {
  std::vector<size_t> found;
  // The explicit length keeps the closing zero in the search text, so the name followed by another
  // character is no match.
  const std::string marker(kMarker, sizeof(kMarker));
  for (size_t at = file.find(marker); at != std::string::npos; at = file.find(marker, at + 1)) {
    // Starts as true because InLoadedSection leaves it alone for a file that is not ELF, and the
    // match then has to count.
    bool loaded = true;
    InLoadedSection(file, at, &loaded);
    if (loaded) found.push_back(at);
  }
  return found;
}

// MARKER is a position from FindMarkers. The dword follows the 8 marker bytes, and those four
// bytes must lie within the file, as nothing here tests it.
uint32_t MarkerOffset(const std::string& file, size_t marker) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(file.data() + marker + 8);
  return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// The text starts after 8 marker bytes and the 4 offset bytes. It ends at its first zero; without
// one, find gives npos and the minimum keeps 19 characters, as if the last byte were the
// terminator.
std::string MarkerText(const std::string& file, size_t marker) {
  std::string text = file.substr(marker + 12, kMarkerTextSize);
  return text.substr(0, std::min(text.find('\0'), kMarkerTextSize - 1));
}

// Compares without regard to case, so UNZIP.DLL matches, but a name with a folder in front does
// not. The length test keeps the index within both strings.
bool IsDecompressorName(const std::string& name) {
  if (name.size() != 9) return false;
  for (size_t i = 0; i < 9; ++i)
    if (std::tolower(static_cast<unsigned char>(name[i])) != "unzip.dll"[i]) return false;
  return true;
}

}  // namespace mkpkg
