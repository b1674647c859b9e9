// snapshot.cpp - snapshots of the screen (W16_SNAPSHOTS=DIR): a numbered PNG
// (0001.png, 0002.png, ...) each time the screen has settled after a change
// a person would notice.
//
// "Settled" is when the queue has drained: every repaint that a change
// caused (a dialog opening or closing, a text changing, the gauge moving)
// has been drawn. An unchanged screen (GDI's generation count) is not saved
// again. The saver is GDI's (SaveScreenPng).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "user/transcript.h"
#include "user/wnd.h"
#include "w16/layer.h"

namespace w16 {
namespace user {
namespace {

struct SnapshotState {
  bool read = false;          // W16_SNAPSHOTS was read since the last reset
  std::string folder;         // where the snapshots go; empty: none are taken
  uint64_t generation = 0;    // the screen's generation at the last snapshot
  bool any = false;           // a snapshot was taken since the last reset
  int number = 0;             // the last file's number (1 for 0001.png)
};

SnapshotState& State() {
  static SnapshotState state;
  return state;
}

void ResetSnapshots() {
  int number = State().number;  // numbering goes on, so files of one process are never overwritten
  State() = SnapshotState();
  State().number = number;
}

ResetHook resetSnapshots(ResetSnapshots);

}  // namespace

void ScreenSettled() {
  SnapshotState& state = State();
  if (!state.read) {
    state.read = true;
    const char* dir = std::getenv("W16_SNAPSHOTS");
    if (dir != nullptr) state.folder = dir;
  }
  if (state.folder.empty()) return;
  uint64_t generation = ScreenGeneration();
  if (state.any && generation == state.generation) return;
  state.any = true;
  state.generation = generation;
  char name[32];
  std::snprintf(name, sizeof name, "%04d.png", ++state.number);
  std::string path = state.folder + "/" + name;
  std::string error;
  if (!SaveScreenPng(path, &error)) {
    std::fprintf(stderr, "w16: snapshot not saved: %s\n", error.c_str());
    state.folder.clear();  // one complaint, not one per change
    return;
  }
  TranscriptLine("snap " + TranscriptQuote(path));
}

}  // namespace user
}  // namespace w16
