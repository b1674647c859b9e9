// search_bench.cpp - the program's disk search against find.
//
// Drive C: of a temporary machine holds 20 top directories of 20 each, each
// of those with 49 (20,020 directories, lower-case host names, a file in
// every leaf), beside a dot directory with a tree below it and a client
// installation with subdirectories, neither of which the search enters.
// FindPreviousInstall walks the drive as the program does, with dialog 202
// showing every directory; the reference is find over the same folder, told
// to skip the same directories:
//   find C -name '.*' -prune -o -name zub25 -prune -o -type d -print
// The work is checked to be the same: a run of this program with the dos
// trace on lists the directories the search looked into, which must be the
// directories find prints. Best of three warm runs each, and the ratio.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "app/globals.h"
#include "idb_builder.h"
#include "log/log.h"
#include "mem/mem.h"
#include "package/package.h"
#include "search/search.h"
#include "temp_machine.h"
#include "ui/frame.h"
#include "w16/layer.h"

using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRuns = 3;

void MakeDir(const std::string& path) { mkdir(path.c_str(), 0755); }

// The tree under ROOT (the host folder of C:); gives the directories made
// that the search enters.
long BuildTree(const std::string& root, const zubtest::TempMachine& machine) {
  long count = 0;
  for (int a = 0; a < 20; ++a) {
    std::string da = root + "/top" + std::to_string(a);
    MakeDir(da);
    ++count;
    for (int b = 0; b < 20; ++b) {
      std::string db = da + "/mid" + std::to_string(b);
      MakeDir(db);
      ++count;
      for (int c = 0; c < 49; ++c) {
        std::string dc = db + "/leaf" + std::to_string(c);
        MakeDir(dc);
        std::ofstream(dc + "/data.txt") << "x";
        ++count;
      }
    }
  }
  for (const char* skipped : {"/.cache", "/.cache/a", "/.cache/a/b", "/zub25/bin", "/zub25/bin/x"})
    machine.writeFile(root + skipped + "/file", "x");
  machine.writeFile(root + "/zub25/vora.exe", "MZ");
  machine.writeFile(root + "/zub25/idb/main.idx",
                    idbtest::Database({{GID_VERSION, std::string("\x01\x5A\x03", 3)}}));
  return count;
}

double Seconds(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The search once, as the program runs it; false when it failed to find
// the client.
bool Search() {
  char found[PATH_SIZE];
  MemReset();
  LogReset();
  SearchReset();
  BOOL ok = FindPreviousInstall(found);
  MemReleaseAll();
  return ok && std::strcmp(found, "C:\\ZUB25") == 0;
}

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The directories find prints, as DOS paths.
std::set<std::string> FindList(const std::string& command, const std::string& root) {
  std::set<std::string> out;
  FILE* pipe = popen(command.c_str(), "r");
  char line[4096];
  while (pipe && std::fgets(line, sizeof line, pipe)) {
    std::string path(line, std::strcspn(line, "\n"));
    std::string rest = path.substr(root.size());
    std::replace(rest.begin(), rest.end(), '/', '\\');
    out.insert("C:" + Upper(rest));
  }
  if (pipe) pclose(pipe);
  return out;
}

// The directories the search looked into, from the dos trace of a run of
// this program with --search: each _dos_findfirst("DIR\*.*", 0x10) is one
// (the search of an IDB folder for its database asks for files only).
std::set<std::string> SearchList(const char* self, const std::string& folder) {
  std::set<std::string> out;
  std::string command = "W16_TRACE=dos '" + std::string(self) + "' --search '" + folder + "' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  char line[4096];
  const std::string mark = "_dos_findfirst(\"";
  while (pipe && std::fgets(line, sizeof line, pipe)) {
    std::string text(line);
    size_t at = text.find(mark);
    size_t end = text.find("\\*.*\", 0x10)", at);
    if (at != std::string::npos && end != std::string::npos)
      out.insert(text.substr(at + mark.size(), end - at - mark.size()));
  }
  if (pipe) pclose(pipe);
  return out;
}

bool StartProgram() {
  AppInstance = w16::ProgramInstance();
  PkgReset();
  AcceptedBuildCount = 1;
  AcceptedBuilds[0] = 0x035A;
  if (CreateFrameWindow("bench_search")) return true;
  std::fprintf(stderr, "bench_search: no frame window (fatal error %u)\n", FatalError);
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--help") == 0) {
    std::printf("usage: bench_search\nBuilds a drive of 20,020 directories, runs the setup program's disk\n"
                "search over it and find over the same folder, prints the times and the ratio.\n");
    return 0;
  }
  if (argc > 2 && std::strcmp(argv[1], "--search") == 0) {
    // The traced run for the comparison of the work: the machine is given.
    std::string error;
    if (!w16::OpenMachine(argv[2], &error) || !StartProgram()) return 1;
    return Search() ? 0 : 1;
  }
  zubtest::TempMachine machine;
  std::string root = machine.hostC("C:\\");
  long built = BuildTree(root, machine);
  if (!StartProgram()) return 1;
  std::string find = "find '" + root + "' -name '.*' -prune -o -name zub25 -prune -o -type d -print";
  std::set<std::string> found = FindList(find, root);
  std::set<std::string> searched = SearchList(argv[0], machine.folder());
  if (found != searched || static_cast<long>(found.size()) < built) {
    std::fprintf(stderr, "bench_search: the search looked into %zu directories, find printed %zu\n",
                 searched.size(), found.size());
    for (const std::string& dir : searched)
      if (!found.count(dir)) std::fprintf(stderr, "  only searched: %s\n", dir.c_str());
    for (const std::string& dir : found)
      if (!searched.count(dir)) std::fprintf(stderr, "  only found: %s\n", dir.c_str());
    return 1;
  }
  double ours = 1e9, theirs = 1e9;
  std::string quiet = find + " > /dev/null";
  for (int run = 0; run <= kRuns; ++run) {  // run 0 only warms the caches
    Clock::time_point start = Clock::now();
    if (!Search()) {
      std::fprintf(stderr, "bench_search: the search did not find C:\\ZUB25\n");
      return 1;
    }
    double took = Seconds(start);
    if (run > 0) ours = std::min(ours, took);
    start = Clock::now();
    if (std::system(quiet.c_str()) != 0) {
      std::fprintf(stderr, "bench_search: find failed\n");
      return 1;
    }
    took = Seconds(start);
    if (run > 0) theirs = std::min(theirs, took);
  }
  std::printf("directories searched:      %zu (the same for both)\n", found.size());
  std::printf("FindPreviousInstall:       %.3f s\n", ours);
  std::printf("find -prune ... -type d:   %.3f s\n", theirs);
  std::printf("ratio (ours / find):       %.2f, best of %d runs each\n", ours / theirs, kRuns);
  DestroyFrameWindow();
  return 0;
}
