// unzip_bench.cpp - the install path's extraction against Info-ZIP unzip.
//
// A package of about 100 MB (eight generated files of mixed content:
// text, noise and runs) is read by the program's reader; every archive is
// staged out of it with StageArchive and extracted by unzip.dll's _UnZIP
// through the platform, as the install loop does. The same archives, as
// files of their own, are extracted by `unzip -o`. Both runs are timed on
// the same machine folder, best of three, and the ratio printed.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/globals.h"
#include "content.h"
#include "log/log.h"
#include "mem/mem.h"
#include "package/package.h"
#include "pkgencode.h"
#include "temp_machine.h"
#include "w16/layer.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// A package with empty texts and lists and the given entries.
std::string Package(const std::vector<std::string>& names, const std::vector<uint32_t>& sizes,
                    const std::vector<std::string>& archives) {
  pkgencode::Header header;
  for (size_t i = 0; i < names.size(); ++i)
    header.entries.push_back({names[i], sizes[i], static_cast<uint32_t>(archives[i].size())});
  std::string out = pkgencode::EncodeHeader(header);
  for (const std::string& archive : archives) out += archive;
  return out;
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

}  // namespace

int main() {
  zubtest::TempMachine machine;
  const std::string work = machine.hostC("WORK");
  fs::create_directories(work);
  fs::create_directories(machine.hostC("DEST"));
  fs::create_directories(machine.hostC("REF"));
  fs::copy_file(std::string(ZUB_BIN_DIR) + "/unzip.dll", machine.hostC("DEST\\unzip.dll"));

  std::vector<std::string> names, archives;
  std::vector<uint32_t> sizes;
  size_t total = 0;
  for (unsigned i = 0; i < 8; ++i) {
    std::string name = "FILE" + std::to_string(i) + ".DAT";
    std::string content = zubtest::MixedContent(12500000 + i * 1000, i + 1);
    machine.writeFile(work + "/" + name, content);
    std::string command = "cd '" + work + "' && zip -q -X -6 " + name + ".ZIP " + name;
    if (std::system(command.c_str()) != 0) {
      std::fprintf(stderr, "unzip_bench: zip failed\n");
      return 1;
    }
    fs::remove(work + "/" + name);
    names.push_back(name);
    sizes.push_back(static_cast<uint32_t>(content.size()));
    archives.push_back(machine.readFile(work + "/" + name + ".ZIP"));
    total += content.size();
  }
  machine.writeFile(machine.hostC("BENCH.ZUB"), Package(names, sizes, archives));

  double ours = 1e9, reference = 1e9;
  for (int round = 0; round < 3; ++round) {
    MemReset();
    LogReset();
    PkgReset();
    FatalError = 0;
    lstrcpy(PackagePath, "C:\\BENCH.ZUB");
    lstrcpy(DestDir, "C:\\DEST");
    Clock::time_point start = Clock::now();
    if (!PkgOpen() || !PkgReadHeader()) {
      std::fprintf(stderr, "unzip_bench: package not read (fatal error %u)\n", FatalError);
      return 1;
    }
    for (WORD i = 0; i < PackageTable->count; ++i) {
      HFILE staging = _lcreat("C:\\DEST\\decworkf", 0);
      if (staging == HFILE_ERROR || !StageArchive(staging, PackageTable->entry[i]) ||
          _lclose(staging) == HFILE_ERROR || !BindDecompressor()) {
        std::fprintf(stderr, "unzip_bench: staging failed (fatal error %u)\n", FatalError);
        return 1;
      }
      short status = UnZipEntry("C:\\DEST\\decworkf", "C:\\DEST", 0, 0, 0);
      UnbindDecompressor();
      if (status != 0 && status != 1) {
        std::fprintf(stderr, "unzip_bench: _UnZIP gave %d\n", status);
        return 1;
      }
    }
    ours = std::min(ours, Seconds(Clock::now() - start));
    PkgClose();

    start = Clock::now();
    for (const std::string& name : names) {
      std::string command =
          "unzip -q -o '" + work + "/" + name + ".ZIP' -d '" + machine.hostC("REF") + "'";
      if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "unzip_bench: unzip failed\n");
        return 1;
      }
    }
    reference = std::min(reference, Seconds(Clock::now() - start));
  }
  for (const std::string& name : names)
    if (machine.readFile(machine.hostC("DEST\\" + name)) !=
        machine.readFile(machine.hostC("REF\\" + name))) {
      std::fprintf(stderr, "unzip_bench: %s differs between the two extractions\n", name.c_str());
      return 1;
    }
  std::printf("package of %zu MB in %zu archives, best of 3\n", total / 1000000, names.size());
  std::printf("StageArchive + _UnZIP  %.3f s\n", ours);
  std::printf("unzip -o               %.3f s\n", reference);
  std::printf("ratio                  %.2f\n", ours / reference);
  return 0;
}
