// pkgencode.cpp - the package block and the marker as bytes (see pkgencode.h).
// Integers little-endian; a string is a word length and its bytes.
#include "pkgencode.h"

#include "package/package.h"

namespace pkgencode {
namespace {

// Serializes a package description into the bytes of its block, and builds the fixed-size marker
// resource that points to that block. The small writers append to one string and rest on the word
// writer, so the order of the calls is the layout. Nothing is checked: counts and lengths are
// written as their low 16 bits, whatever the real size. The assertion ties the size published in
// the header to the layout's own constant.
static_assert(kMarkerSize == MARKER_RESOURCE_SIZE, "the marker resource's size");

void PutWord(std::string& out, uint32_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

void PutDword(std::string& out, uint32_t value) {
  PutWord(out, value & 0xFFFF);
  PutWord(out, value >> 16);
}

void PutString(std::string& out, const std::string& text) {
  PutWord(out, static_cast<uint32_t>(text.size()));
  out += text;
}

void PutPairs(std::string& out, const std::vector<std::pair<std::string, std::string>>& pairs) {
  PutWord(out, static_cast<uint32_t>(pairs.size()));
  for (const auto& pair : pairs) {
    PutString(out, pair.first);
    PutString(out, pair.second);
  }
}

}  // namespace

std::string EncodeHeader(const Header& header) {
  std::string out = "RS";
  // These seven strings have no count in front, so their order alone tells which is which.
  for (const std::string* text : {&header.reserved1, &header.reserved2, &header.reserved3,
                                  &header.title, &header.record, &header.welcome, &header.notFound})
    PutString(out, *text);
  PutWord(out, header.version);
  PutWord(out, static_cast<uint32_t>(header.numbers.size()));
  for (uint32_t number : header.numbers) PutDword(out, number);
  PutPairs(out, header.reservedPairs);
  PutPairs(out, header.renames);
  PutWord(out, static_cast<uint32_t>(header.dirs.size()));
  for (const std::string& dir : header.dirs) PutString(out, dir);
  PutWord(out, static_cast<uint32_t>(header.builds.size()));
  for (uint16_t build : header.builds) PutWord(out, build);
  PutWord(out, static_cast<uint32_t>(header.entries.size()));
  for (const Entry& entry : header.entries) {
    PutString(out, entry.name);
    PutDword(out, entry.installedSize);
    PutDword(out, entry.archiveSize);
  }
  return out;
}

// The explicit length keeps the trailing zero, which a plain conversion from a C string would
// drop.
std::string MarkerBytes() { return std::string("_VezoZ_\0", MARKER_OFFSET_AT); }

std::string MarkerResource(uint32_t offset, const std::string& text) {
  std::string out = MarkerBytes();
  PutDword(out, offset);
  // One byte of the field is held back, so the padding below always leaves a terminating zero.
  std::string field = text.substr(0, MARKER_TEXT_FIELD - 1);
  field.resize(MARKER_TEXT_FIELD, '\0');
  return out + field;
}

}  // namespace pkgencode
