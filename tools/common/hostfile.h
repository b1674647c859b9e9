// hostfile.h - how the tools read a host file whole: only a regular file, and
// only up to a bound, so that a folder, a device or an endless file named on a
// command line or in a script never aborts a tool or reads without end. Each
// tool words its own error line from the reason.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace tools {

enum class HostFileRead {
  Ok,
  Missing,     // no such file
  NotRegular,  // a folder, a device, a pipe
  TooLarge,    // more bytes than the caller takes
  ReadError,   // it could not be opened or read whole
};

inline HostFileRead ReadRegularFile(const std::string& path, uintmax_t mostBytes,
                                    std::string* out, uintmax_t* size = nullptr) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error))
    return std::filesystem::exists(path, error) ? HostFileRead::NotRegular : HostFileRead::Missing;
  uintmax_t bytes = std::filesystem::file_size(path, error);
  if (error) return HostFileRead::ReadError;
  if (size != nullptr) *size = bytes;
  if (bytes > mostBytes) return HostFileRead::TooLarge;
  std::ifstream in(path, std::ios::binary);
  std::string data(static_cast<size_t>(bytes), '\0');
  in.read(data.data(), static_cast<std::streamsize>(data.size()));
  if (!in || in.gcount() != static_cast<std::streamsize>(data.size())) return HostFileRead::ReadError;
  *out = std::move(data);
  return HostFileRead::Ok;
}

}  // namespace tools
