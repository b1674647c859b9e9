// main.cpp - the rc command: compiles a resource script into the C++ source
// that links the resources into a program, or lists what a script holds.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "rc.h"

namespace {

const char kUsage[] =
    "usage: rc SCRIPT.rc -o OUTPUT.cpp   compile the script into a resource table source\n"
    "       rc --list SCRIPT.rc          list the resources: type, id, size in bytes\n"
    "       rc --help                    this text\n"
    "Types are numbered as the platform numbers them: 2 bitmap, 3 icon, 5 dialog, 10 rcdata.\n";

// Gives exit status 2 for a mistake on the command line; main returns 1 when the compile or the
// write fails, so a build can tell the two apart.
int Usage(const char* problem) {
  std::fprintf(stderr, "rc: %s (rc --help tells how to use it)\n", problem);
  return 2;
}

// Writes TEXT to PATH through a temporary file, so that a failed write never
// leaves half a source behind.
bool WriteWhole(const std::string& path, const std::string& text, std::string* error) {
  std::string temporary = path + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    // Closing flushes what is still buffered, so the test below also catches a disk that fills at
    // the last moment; tested before the close, such a failure could be missed and the rename
    // would publish a cut-off source.
    out.close();
    if (!out) {
      *error = "cannot write " + temporary;
      return false;
    }
  }
  std::error_code failed;
  // The temporary sits beside the target, so the rename stays within one folder and replaces an
  // older output in one step. With the error_code argument, failure is reported here and not
  // thrown.
  std::filesystem::rename(temporary, path, failed);
  if (failed) {
    *error = "cannot write " + path + ": " + failed.message();
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string script, output;
  bool list = false;
  for (int i = 1; i < argc; i++) {
    std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (arg == "--list") {
      list = true;
    } else if (arg == "-o") {
      // Steps over the name so that the loop does not read it as the script; in "rc a.rc -o
      // b.cpp", i moves from 2 to 3. A repeated -o replaces the earlier name.
      if (++i >= argc) return Usage("-o needs a file name");
      output = argv[i];
    } else if (!arg.empty() && arg[0] == '-') {
      return Usage(("unknown option " + arg).c_str());
    } else if (script.empty()) {
      script = arg;
    } else {
      return Usage("only one script at a time");
    }
  }
  if (script.empty()) return Usage("no script given");
  // Listing writes no file, so --list works without -o and ignores one that is given.
  if (!list && output.empty()) return Usage("no output given (-o FILE.cpp)");

  std::vector<rc::Resource> resources;
  std::string error;
  if (!rc::CompileFile(script, &resources, &error)) {
    // No "rc:" prefix here, since the message already starts with its own FILE:LINE.
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  if (list) {
    for (const rc::Resource& r : resources)
      std::printf("%u %u %zu\n", r.type, r.id, r.data.size());
    return 0;
  }
  if (!WriteWhole(output, rc::TableSource(resources, script), &error)) {
    std::fprintf(stderr, "rc: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
