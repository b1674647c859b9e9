// walk.cpp - the directory walk: a tree of 20,000 directories, walked depth
// first with _dos_findfirst/_dos_findnext (pattern *.*, attribute 0x10, as
// the program's search walks a disk) and with `find DIR -type d` on the
// same tree. Prints both times, best of three warm runs each, and the ratio.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "w16/layer.h"

namespace fs = std::filesystem;

namespace {

// 20 top directories of 20 each, each of those with 49: 20,020 directories,
// names in lower case as Linux trees have them, a file in every leaf.
long BuildTree(const std::string& root) {
  long count = 0;
  for (int a = 0; a < 20; ++a) {
    std::string da = root + "/top" + std::to_string(a);
    mkdir(da.c_str(), 0755);
    ++count;
    for (int b = 0; b < 20; ++b) {
      std::string db = da + "/mid" + std::to_string(b);
      mkdir(db.c_str(), 0755);
      ++count;
      for (int c = 0; c < 49; ++c) {
        std::string dc = db + "/leaf" + std::to_string(c);
        mkdir(dc.c_str(), 0755);
        std::ofstream(dc + "/data.txt") << "x";
        ++count;
      }
    }
  }
  return count;
}

// The program's walk: every subdirectory entry not beginning with a dot is
// entered, the directory before its subdirectories.
long Walk(const std::string& path) {
  long count = 0;
  struct find_t info;
  std::string pattern = path + "\\*.*";
  for (unsigned error = _dos_findfirst(pattern.c_str(), _A_SUBDIR, &info); error == 0;
       error = _dos_findnext(&info)) {
    if ((info.attrib & _A_SUBDIR) && info.name[0] != '.') count += 1 + Walk(path + "\\" + info.name);
  }
  return count;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--help") == 0) {
    std::printf("usage: bench_walk\nBuilds a tree of 20,020 directories in a temporary folder, walks it with\n"
                "_dos_findfirst/_dos_findnext and with find -type d, prints the times and the ratio.\n");
    return 0;
  }
  std::string top = (fs::temp_directory_path() / "zubwalk-XXXXXX").string();
  if (mkdtemp(top.data()) == nullptr) {
    std::fprintf(stderr, "bench_walk: cannot make a temporary folder\n");
    return 1;
  }
  std::string tree = top + "/tree";
  mkdir(tree.c_str(), 0755);
  long built = BuildTree(tree);
  std::ofstream(top + "/machine.ini") << "[drives]\nC=fixed,tree\n";
  std::string error;
  if (!w16::OpenMachine(top, &error)) {
    std::fprintf(stderr, "bench_walk: %s\n", error.c_str());
    return 1;
  }
  double ours = 1e9, theirs = 1e9;
  long walked = 0;
  std::string command = "find '" + tree + "' -type d > /dev/null";
  for (int run = 0; run < 4; ++run) {  // the first run of each only warms the caches
    w16::ResetLayer();
    auto start = std::chrono::steady_clock::now();
    walked = Walk("C:");
    double took = Seconds(start);
    if (run > 0 && took < ours) ours = took;
    start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) {
      std::fprintf(stderr, "bench_walk: find failed\n");
      return 1;
    }
    took = Seconds(start);
    if (run > 0 && took < theirs) theirs = took;
  }
  w16::CloseMachine();
  fs::remove_all(top);
  if (walked != built) {
    std::fprintf(stderr, "bench_walk: walked %ld directories of %ld\n", walked, built);
    return 1;
  }
  std::printf("directories:           %ld\n", walked);
  std::printf("_dos_findfirst walk:   %.3f s\n", ours);
  std::printf("find -type d:          %.3f s\n", theirs);
  std::printf("ratio (ours / find):   %.2f\n", ours / theirs);
  return 0;
}
