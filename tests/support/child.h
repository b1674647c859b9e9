// child.h - programs that tests start, each bounded in time.
//
// A test that starts a process must end by itself: every wait here has a
// limit, after which the process (with its whole process group) is killed
// and the test fails with a line that says what it waited for. A child
// keeps no descriptor of the test but its standard input, output and error,
// so that no pipe stays open in it by accident (a child holding the write
// end of its own standard input never sees it end).
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace zubtest {

// How long a test waits for a program it started, by default.
constexpr int kChildSeconds = 60;

struct ChildOptions {
  std::vector<std::string> env;  // the child's whole environment; empty keeps this process's
  std::string cwd;               // its working directory; empty keeps this process's
  int input = -1;                // its standard input; -1 for /dev/null
  int output = -1;               // its standard output and error both, instead of the files
  std::string outFile;           // its standard output; empty keeps this process's
  std::string errFile;           // its standard error; empty keeps this process's
};

// Reads FD (the read end of a child's output) until the text read so far
// ends in a line that starts with PREFIX, or to the end when PREFIX is
// empty; gives up with a test failure after SECONDS.
std::string ReadOutput(int fd, const std::string& prefix, int seconds = kChildSeconds);

// Starts PROGRAM with ARGS (after argv[0], which is PROGRAM) in a process
// group of its own. -1 when it cannot be started.
pid_t StartChild(const std::string& program, const std::vector<std::string>& args,
                 const ChildOptions& options = {});

// Waits for PID at most SECONDS. Gives its exit status (128 + the signal
// that ended it); when the time runs out, kills its process group, records a
// test failure "WHAT: did not end within SECONDS s" and gives -1.
int WaitChild(pid_t pid, const std::string& what, int seconds = kChildSeconds);

// True when the child has ended (it is then reaped, its status in *status
// when given); false while it runs.
bool ChildEnded(pid_t pid, int* status = nullptr);

// Runs COMMAND with /bin/sh, as std::system does, but bounded by WaitChild.
int RunShell(const std::string& command, int seconds = kChildSeconds);

}  // namespace zubtest
