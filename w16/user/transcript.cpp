// transcript.cpp - the transcript (W16_TRANSCRIPT): one line per event that a
// person would have seen or done, for scenario tests to read.
//
// Rests on host stdio for the file. The file named by W16_TRANSCRIPT is
// truncated when the process first writes to it and appended to after a
// reset, so that the lines of one process are never lost.
#include "user/transcript.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "w16/layer.h"

namespace w16 {
namespace {

// Lines kept in memory: a disk search adds one a directory, and a long run
// must not grow without end. The file keeps every line.
constexpr size_t kKeptLines = 10000;

struct TranscriptState {
  std::vector<std::string> lines;  // the last kKeptLines to 2 * kKeptLines lines since the last reset
  std::FILE* file = nullptr;       // open W16_TRANSCRIPT; null when unset or not yet used
  bool fileTried = false;          // W16_TRANSCRIPT was looked at since the last reset
  bool truncated = false;          // this process has already started the file
};

TranscriptState& State() {
  static TranscriptState state;
  return state;
}

void ResetTranscript() {
  TranscriptState& state = State();
  state.lines.clear();
  if (state.file != nullptr) std::fclose(state.file);
  state.file = nullptr;
  state.fileTried = false;
}

ResetHook resetTranscript(ResetTranscript);

void OpenFileOnce(TranscriptState& state) {
  if (state.fileTried) return;
  state.fileTried = true;
  const char* path = std::getenv("W16_TRANSCRIPT");
  if (path == nullptr || *path == '\0') return;
  state.file = std::fopen(path, state.truncated ? "a" : "w");
  if (state.file == nullptr) {
    std::fprintf(stderr, "w16: cannot write the transcript %s\n", path);
    return;
  }
  state.truncated = true;
}

}  // namespace

std::string TranscriptQuote(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char hex[8];
          std::snprintf(hex, sizeof hex, "\\x%02X", c);
          out += hex;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
  return out;
}

void TranscriptLine(const std::string& line) {
  TranscriptState& state = State();
  if (state.lines.size() == 2 * kKeptLines)
    state.lines.erase(state.lines.begin(), state.lines.begin() + kKeptLines);
  state.lines.push_back(line);
  W16_TRACE("script", "transcript %s", line.c_str());
  OpenFileOnce(state);
  if (state.file != nullptr) {
    std::fprintf(state.file, "%s\n", line.c_str());
    std::fflush(state.file);
  }
}

std::vector<std::string> TranscriptLines() { return State().lines; }

}  // namespace w16
