// setup_bench.cpp - a whole update with the setup program against the same
// work done by hand with standard tools, and the program's peak memory at
// two package sizes.
//
// For each size a machine is made with `w16 init` holding a Zubanet 2.5
// client (C:\ZUB25 with VORA.EXE, its record database made by idbtool at
// version 2.5, AppPath in WIN.INI), and a setup program is built with mkpkg
// whose package carries the decompressor, files of mixed content in ten
// directories and one system library. Each round runs setup on a fresh copy
// of the machine with the scripted user choosing Update and confirming the
// end, then does the same by hand on another copy: `unzip -o` of each of the
// package's archives into the client's directory and `cp` of the system
// library into C:\WINDOWS\SYSTEM. Best of three; the installed files are
// compared. The peak resident memory of setup is its own, from wait4.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/globals.h"
#include "content.h"
#include "package/package.h"
#include "program_reset.h"
#include "spawn.h"
#include "w16/layer.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

const int kDirectories = 10;
const size_t kFileSize = 250000;
const size_t kSystemFileSize = 400000;
const int kRounds = 3;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

std::string Bin(const std::string& name) { return std::string(ZUB_BIN_DIR) + "/" + name; }

// Runs ARGV with ENV added to this process's environment and its standard
// output on /dev/null; true when it exits 0.
bool Run(const std::vector<std::string>& argv, const std::vector<std::string>& env = {}) {
  std::vector<std::string> all = env;
  for (char** e = environ; *e; ++e) {
    std::string v = *e;
    if (v.rfind("W16_", 0) != 0 && v.rfind("DISPLAY=", 0) != 0) all.push_back(v);
  }
  std::vector<char*> envp;
  for (std::string& e : all) envp.push_back(&e[0]);
  envp.push_back(nullptr);
  return bench::ExitedOk(bench::SpawnQuiet(argv, envp.data()));
}

// A process started from this one shares its memory until it runs its
// program, and the kernel keeps that high-water mark as the new program's
// peak. So setup is started by a fresh copy of this benchmark (MeasureMain),
// whose own memory is small, and the peak it reports is setup's alone.
bool RunMeasured(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                 const std::string& peakFile, long* peakKb) {
  std::vector<std::string> measured = {"/proc/self/exe", "--measure", peakFile};
  measured.insert(measured.end(), argv.begin(), argv.end());
  bool ran = Run(measured, env);
  FILE* in = std::fopen(peakFile.c_str(), "r");
  *peakKb = 0;
  if (in == nullptr || std::fscanf(in, "%ld", peakKb) != 1) ran = false;
  if (in != nullptr) std::fclose(in);
  return ran;
}

// --measure FILE PROGRAM ARGS: runs PROGRAM, writes its peak resident set in
// KB to FILE, and exits with its status.
int MeasureMain(char** argv) {
  pid_t pid = fork();
  if (pid == 0) {
    execv(argv[3], argv + 3);
    _exit(127);
  }
  int status = 0;
  struct rusage usage;
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return 1;
  FILE* out = std::fopen(argv[2], "w");
  if (out == nullptr) return 1;
  std::fprintf(out, "%ld\n", usage.ru_maxrss);
  std::fclose(out);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

void WriteFile(const std::string& path, const std::string& content) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Name(int i) {
  return "DIR" + std::to_string(i % kDirectories) + "\\FILE" + std::to_string(i) + ".DAT";
}

std::string HostName(int i) {
  return "DIR" + std::to_string(i % kDirectories) + "/FILE" + std::to_string(i) + ".DAT";
}

// The client as it stands before the update, in a machine folder of its own.
bool MakeClient(const std::string& folder) {
  fs::remove_all(folder);
  if (!Run({Bin("w16"), "init", folder})) return false;
  std::string client = folder + "/drive_c/ZUB25";
  fs::create_directories(client + "/IDB");
  fs::copy_file(std::string(ZUB_SOURCE_DIR) + "/demo/machine/VORA.EXE", client + "/VORA.EXE");
  return Run({Bin("idbtool"), "make", client + "/IDB/MAIN.IDX",
              std::string(ZUB_SOURCE_DIR) + "/demo/machine/client.txt"}) &&
         Run({Bin("w16"), "--machine", folder, "profile", "set", "VORA", "AppPath", "C:\\ZUB25"});
}

struct Result {
  size_t megabytes = 0;
  double setup = 1e9, byHand = 1e9;
  long peakKb = 0;
};

bool Measure(const std::string& top, int files, Result* result) {
  const std::string work = top + "/work";
  fs::create_directories(work + "/files");
  std::string manifest =
      "title = Bench\nversion = 2.6\naccept = 2.5\nunzip = beside\n"
      "file system\\ole2.dll = files/OLE2.DLL\n";
  WriteFile(work + "/files/OLE2.DLL", zubtest::MixedContent(kSystemFileSize, 99));
  size_t total = kSystemFileSize;
  for (int i = 0; i < files; ++i) {
    std::string content = zubtest::MixedContent(kFileSize + i * 7, i + 1);
    WriteFile(work + "/files/F" + std::to_string(i), content);
    manifest += "file " + Name(i) + " = files/F" + std::to_string(i) + "\n";
    total += content.size();
  }
  result->megabytes = total / 1000000;
  WriteFile(work + "/manifest", manifest);
  if (!Run({Bin("mkpkg"), "build", work + "/manifest", "-o", work + "/SETUP.EXE"}) ||
      !Run({Bin("mkpkg"), "build", work + "/manifest", "-o", work + "/BENCH.ZUB",
            "--package-only"})) {
    std::fprintf(stderr, "setup_bench: mkpkg failed\n");
    return false;
  }
  WriteFile(work + "/script", "click 401\nclick 408\n");

  // The package's archives, each a file of its own, for the work by hand.
  std::string machine = top + "/machine";
  if (!MakeClient(machine)) return false;
  std::string error;
  if (!w16::OpenMachine(machine, &error)) return false;
  zubtest::ResetProgram();
  std::string zub = ReadFile(work + "/BENCH.ZUB");
  fs::copy_file(work + "/BENCH.ZUB", machine + "/drive_c/BENCH.ZUB");
  lstrcpy(PackagePath, "C:\\BENCH.ZUB");
  if (!PkgOpen() || !PkgReadHeader()) return false;
  std::vector<std::string> zips;
  for (WORD e = 1; e < PackageTable->count; ++e) {
    const PackageEntry* entry = PackageTable->entry[e];
    zips.push_back(work + "/" + std::to_string(e) + ".zip");
    WriteFile(zips.back(), zub.substr(entry->archiveOffset, entry->archiveSize));
  }
  PkgClose();
  w16::CloseMachine();

  std::string byHand = top + "/by-hand";
  for (int round = 0; round < kRounds; ++round) {
    if (!MakeClient(machine)) return false;
    long peak = 0;
    Clock::time_point start = Clock::now();
    bool ran = RunMeasured(
        {work + "/SETUP.EXE"},
        {"W16_MACHINE=" + machine, "W16_DISPLAY=headless", "W16_SCRIPT=" + work + "/script"},
        work + "/peak", &peak);
    result->setup = std::min(result->setup, Seconds(Clock::now() - start));
    result->peakKb = std::max(result->peakKb, peak);
    if (!ran) {
      std::fprintf(stderr, "setup_bench: setup failed; its log is in %s\n", machine.c_str());
      return false;
    }

    if (!MakeClient(byHand)) return false;
    std::string client = byHand + "/drive_c/ZUB25";
    start = Clock::now();
    for (size_t z = 0; z < zips.size(); ++z) {
      std::string into = z == 0 ? client : client + "/DIR" + std::to_string((z - 1) % kDirectories);
      if (!Run({"unzip", "-q", "-o", zips[z], "-d", into})) return false;
    }
    if (!Run({"cp", client + "/OLE2.DLL", byHand + "/drive_c/WINDOWS/SYSTEM/OLE2.DLL"}))
      return false;
    result->byHand = std::min(result->byHand, Seconds(Clock::now() - start));
  }
  for (int i = 0; i < files; ++i)
    if (ReadFile(machine + "/drive_c/ZUB25/" + HostName(i)) !=
        ReadFile(byHand + "/drive_c/ZUB25/" + HostName(i))) {
      std::fprintf(stderr, "setup_bench: %s differs\n", Name(i).c_str());
      return false;
    }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 3 && std::string(argv[1]) == "--measure") return MeasureMain(argv);
  std::string top = (fs::temp_directory_path() / "zubsetupbench").string();
  const int sizes[] = {100, 400};
  std::vector<Result> results;
  for (int files : sizes) {
    fs::remove_all(top);
    Result result;
    if (!Measure(top, files, &result)) return 1;
    results.push_back(result);
  }
  fs::remove_all(top);
  std::printf(
      "whole update with setup against unzip -o of each archive and cp of the system "
      "file, best of %d\n",
      kRounds);
  for (const Result& r : results)
    std::printf("%4zu MB  setup %.3f s  by hand %.3f s  ratio %.2f  setup peak memory %ld KB\n",
                r.megabytes, r.setup, r.byHand, r.setup / r.byHand, r.peakKb);
  return 0;
}
