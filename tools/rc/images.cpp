// images.cpp - reading the image files that ICON and BITMAP statements name.
//
// An .ico file is a directory of images; the first one becomes the RT_ICON
// resource as the file holds it: BITMAPINFOHEADER (height twice the icon's),
// colour table, XOR bits, AND mask. A .bmp file is a BITMAPFILEHEADER and a
// DIB; the resource is the packed DIB: header, full colour table, bits.
// Only uncompressed images of 1, 4, 8 or 24 bits per pixel are taken.
#include <cstring>

#include "rc.h"

namespace rc {
namespace {

constexpr size_t kInfoHeaderSize = 40;

uint32_t Get16(const std::vector<uint8_t>& b, size_t at) { return b[at] | b[at + 1] << 8; }
uint32_t Get32(const std::vector<uint8_t>& b, size_t at) {
  return Get16(b, at) | Get16(b, at + 2) << 16;
}
void Put32(std::vector<uint8_t>* b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; i++) (*b)[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Bytes of one row of WIDTH pixels at BITS per pixel, padded to 4 bytes.
uint64_t RowBytes(uint64_t width, unsigned bits) { return (width * bits + 31) / 32 * 4; }

// Checks the BITMAPINFOHEADER at AT of B (which holds at least AVAILABLE
// bytes from there) and gives its geometry.
bool ReadInfoHeader(const std::vector<uint8_t>& b, size_t at, size_t available, int32_t* width,
                    int32_t* height, unsigned* bits, uint32_t* colours, std::string* error) {
  if (available < kInfoHeaderSize || Get32(b, at) != kInfoHeaderSize) {
    *error = "no 40-byte BITMAPINFOHEADER";
    return false;
  }
  *width = static_cast<int32_t>(Get32(b, at + 4));
  *height = static_cast<int32_t>(Get32(b, at + 8));
  *bits = Get16(b, at + 14);
  uint32_t compression = Get32(b, at + 16);
  uint32_t used = Get32(b, at + 32);
  if (Get16(b, at + 12) != 1 || (*bits != 1 && *bits != 4 && *bits != 8 && *bits != 24)) {
    *error = "only 1, 4, 8 or 24 bits per pixel in one plane are supported";
    return false;
  }
  if (compression != 0) {
    *error = "compressed images are not supported";
    return false;
  }
  if (*width <= 0 || *width > 4096 || *height == 0 || *height > 8192 || *height < -8192) {
    *error = "image size out of range";
    return false;
  }
  uint32_t full = *bits == 24 ? 0 : 1u << *bits;
  if (used > full) {
    *error = "colour table larger than the bit depth allows";
    return false;
  }
  *colours = used == 0 ? full : used;
  return true;
}

}  // namespace

bool IconImageFromFile(const std::vector<uint8_t>& file, std::vector<uint8_t>* image,
                       std::string* error) {
  if (file.size() < 6 + 16 || Get16(file, 0) != 0 || Get16(file, 2) != 1 || Get16(file, 4) == 0) {
    *error = "not an icon file";
    return false;
  }
  uint32_t size = Get32(file, 6 + 8);
  uint32_t offset = Get32(file, 6 + 12);
  if (offset > file.size() || size > file.size() - offset) {
    *error = "icon image lies outside the file";
    return false;
  }
  int32_t width, height;
  unsigned bits;
  uint32_t colours;
  if (!ReadInfoHeader(file, offset, size, &width, &height, &bits, &colours, error)) return false;
  if (height != 2 * width) {
    *error = "icon image height is not twice its width";
    return false;
  }
  uint32_t full = bits == 24 ? 0 : 1u << bits;
  if (colours != full) {
    *error = "icon image without a full colour table";
    return false;
  }
  uint64_t rows = static_cast<uint64_t>(height / 2);
  uint64_t need = kInfoHeaderSize + 4ull * colours + RowBytes(width, bits) * rows +
                  RowBytes(width, 1) * rows;
  if (need > size) {
    *error = "icon image is shorter than its header says";
    return false;
  }
  image->assign(file.begin() + offset, file.begin() + offset + need);
  return true;
}

bool PackedDibFromFile(const std::vector<uint8_t>& file, std::vector<uint8_t>* dib,
                       std::string* error) {
  if (file.size() < 14 || file[0] != 'B' || file[1] != 'M') {
    *error = "not a bitmap file";
    return false;
  }
  int32_t width, height;
  unsigned bits;
  uint32_t colours;
  if (!ReadInfoHeader(file, 14, file.size() - 14, &width, &height, &bits, &colours, error))
    return false;
  uint64_t tableEnd = 14 + kInfoHeaderSize + 4ull * colours;
  uint32_t bitsAt = Get32(file, 10);
  uint64_t bitsSize = RowBytes(width, bits) * static_cast<uint64_t>(height < 0 ? -height : height);
  if (tableEnd > file.size() || bitsAt < tableEnd || bitsAt > file.size() ||
      bitsSize > file.size() - bitsAt) {
    *error = "bitmap file is shorter than its header says";
    return false;
  }
  uint32_t full = bits == 24 ? 0 : 1u << bits;
  dib->assign(file.begin() + 14, file.begin() + 14 + kInfoHeaderSize);
  dib->insert(dib->end(), file.begin() + 14 + kInfoHeaderSize, file.begin() + tableEnd);
  dib->resize(kInfoHeaderSize + 4ull * full, 0);  // the full table that readers expect
  Put32(dib, 32, 0);                                // colours used: all of them
  Put32(dib, 20, static_cast<uint32_t>(bitsSize));  // image size
  dib->insert(dib->end(), file.begin() + bitsAt, file.begin() + bitsAt + bitsSize);
  return true;
}

}  // namespace rc
