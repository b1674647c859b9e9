// png.cpp - SaveScreenPng: the screen as an 8-bit RGB PNG, through libpng.
//
// The picture is written to PATH.tmp and renamed over PATH when complete, so
// a failed save never leaves a truncated PNG where a good one was.
#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "gdi/screen.h"
#include "w16/layer.h"

namespace w16 {
namespace {

void PngError(png_structp png, png_const_charp message) {
  auto* text = static_cast<std::string*>(png_get_error_ptr(png));
  *text = message;
  std::longjmp(png_jmpbuf(png), 1);
}

void PngWarning(png_structp, png_const_charp) {}

bool Fail(std::string* error, const std::string& text) {
  if (error != nullptr) *error = text;
  W16_TRACE("display", "%s", text.c_str());
  return false;
}

// Everything that may be jumped over by libpng's longjmp lives in the
// caller; this only writes.
bool WritePng(std::FILE* file, const gdi::Screen& s, std::vector<uint8_t>& row,
              std::string* pngError) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, pngError, PngError, PngWarning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(s.width), static_cast<png_uint_32>(s.height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, 6);
  png_write_info(png, info);
  for (int y = 0; y < s.height; ++y) {
    gdi::ScreenRowRgb(y, 0, s.width, row.data());
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool SaveScreenPng(const std::string& path, std::string* error) {
  const gdi::Screen& s = gdi::TheScreen();
  std::string temp = path + ".tmp";
  std::FILE* file = std::fopen(temp.c_str(), "wb");
  if (file == nullptr) return Fail(error, "cannot write " + temp + ": " + std::strerror(errno));
  std::vector<uint8_t> row(static_cast<size_t>(s.width) * 3);
  std::string pngError;
  bool written = WritePng(file, s, row, &pngError);
  bool closed = std::fclose(file) == 0;
  if (!written || !closed) {
    std::remove(temp.c_str());
    return Fail(error, "cannot write " + path + ": " + (pngError.empty() ? "write error" : pngError));
  }
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    std::string reason = std::strerror(errno);
    std::remove(temp.c_str());
    return Fail(error, "cannot write " + path + ": " + reason);
  }
  W16_TRACE("display", "snapshot %s", path.c_str());
  return true;
}

}  // namespace w16
