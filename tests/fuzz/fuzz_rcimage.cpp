// fuzz_rcimage.cpp - image files of any content through the resource
// compiler's icon and bitmap readers, and every image they take drawn by the
// layer as the program draws it.
//
// Each input is read both as an .ico file and as a .bmp file. A refusal is
// fine; an image that the compiler takes must be complete for what its
// header says, so that DrawIcon (an RT_ICON resource) and StretchDIBits (an
// RT_BITMAP resource) read only its own bytes.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_common.h"
#include "rc.h"

namespace {

void DrawAsIcon(const std::vector<uint8_t>& image) {
  static w16::ResourceEntry entry;
  entry = {static_cast<WORD>(reinterpret_cast<uintptr_t>(RT_ICON)), 1, image.data(), image.size()};
  w16::RegisterResourceTable(&entry, 1);
  HICON icon = LoadIcon(w16::ProgramInstance(), MAKEINTRESOURCE(1));
  fuzzing::Check(icon != NULL, "an icon the compiler took does not load");
  HDC dc = GetDC(NULL);
  DrawIcon(dc, 10, 10, icon);
  ReleaseDC(NULL, dc);
  w16::RegisterResourceTable(nullptr, 0);
}

void DrawAsBitmap(const std::vector<uint8_t>& dib) {
  const BITMAPINFOHEADER* header = reinterpret_cast<const BITMAPINFOHEADER*>(dib.data());
  fuzzing::Check(dib.size() >= sizeof(BITMAPINFOHEADER) && header->biSize == 40,
                 "a packed DIB without its header");
  int colours = header->biBitCount == 24 ? 0 : 1 << header->biBitCount;
  const uint8_t* bits = dib.data() + header->biSize + 4 * colours;
  int width = header->biWidth;
  int height = header->biHeight < 0 ? -header->biHeight : header->biHeight;
  HDC dc = GetDC(NULL);
  StretchDIBits(dc, 0, 0, width, height, 0, 0, width, height, bits,
                reinterpret_cast<const BITMAPINFO*>(dib.data()), DIB_RGB_COLORS, SRCCOPY);
  ReleaseDC(NULL, dc);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::ResetProgram();
  const std::vector<uint8_t> file(data, data + size);
  std::vector<uint8_t> image;
  std::string error;
  if (rc::IconImageFromFile(file, &image, &error)) {
    DrawAsIcon(image);
  } else {
    fuzzing::Check(!error.empty(), "an icon refused without a message");
  }
  image.clear();
  error.clear();
  if (rc::PackedDibFromFile(file, &image, &error)) {
    DrawAsBitmap(image);
  } else {
    fuzzing::Check(!error.empty(), "a bitmap refused without a message");
  }
  return 0;
}
