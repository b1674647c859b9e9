// child.cpp - the bounded child processes of child.h, on fork, execve and
// waitpid with WNOHANG.
#include "child.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

// Starts child processes for the tests and bounds the time spent waiting for them or their output.
// RunShell joins the two main steps: StartChild forks and executes, then WaitChild polls
// ChildEnded until the child ends or its deadline passes. ReadOutput reads a descriptor under a
// deadline of its own. A missed deadline is recorded as a test failure, not thrown.
extern char** environ;

namespace zubtest {
namespace {

// The exit status as a shell gives it: the code, or 128 + the signal.
int StatusOf(int raw) { return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw); }

// In the child: DESCRIPTOR (or /dev/null) onto TARGET.
void Redirect(int descriptor, const std::string& file, int target, int flags) {
  int fd = descriptor;
  // FILE and FLAGS count only when no descriptor is given.
  if (fd < 0) fd = open(file.empty() ? "/dev/null" : file.c_str(), flags, 0644);
  if (fd >= 0 && fd != target) dup2(fd, target);
}

}  // namespace

// Gives the child's pid, or -1 when fork fails, which WaitChild reports. No PATH search is made,
// so PROGRAM must be a path. The caller has to reap the child.
pid_t StartChild(const std::string& program, const std::vector<std::string>& args,
                 const ChildOptions& options) {
  std::vector<std::string> env = options.env;
  if (env.empty())
    for (char** e = environ; *e != nullptr; ++e) env.push_back(*e);
  // These arrays point into PROGRAM, ARGS and env, which must stay unchanged until execve. They
  // are built before fork so that the child need not allocate them.
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& entry : env) envp.push_back(&entry[0]);
  envp.push_back(nullptr);
  pid_t pid = fork();
  if (pid != 0) return pid;
  // A process group of its own, numbered as the pid, lets WaitChild kill whatever the child has
  // started too.
  setpgid(0, 0);
  Redirect(options.input, "", 0, O_RDONLY);
  if (options.output >= 0) {
    Redirect(options.output, "", 1, 0);
    Redirect(options.output, "", 2, 0);
  }
  // Applied after the shared output, so a named file wins over it.
  if (!options.outFile.empty()) Redirect(-1, options.outFile, 1, O_WRONLY | O_CREAT | O_TRUNC);
  if (!options.errFile.empty()) Redirect(-1, options.errFile, 2, O_WRONLY | O_CREAT | O_TRUNC);
  // Otherwise the child could hold a pipe's write end open, and its reader would never see the
  // end. The cap bounds the loop where the limit is huge.
  for (int fd = 3, last = static_cast<int>(sysconf(_SC_OPEN_MAX)); fd < last && fd < 65536; ++fd)
    close(fd);
  if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(126);
  execve(program.c_str(), argv.data(), envp.data());
  // _exit, so that the copied stdio buffers are not flushed a second time; 127 is the shell's
  // status for a command not found.
  _exit(127);
}

// Once this gives true the child is reaped, and its pid must not be waited for again.
bool ChildEnded(pid_t pid, int* status) {
  int raw = 0;
  if (waitpid(pid, &raw, WNOHANG) != pid) return false;
  if (status != nullptr) *status = StatusOf(raw);
  return true;
}

int WaitChild(pid_t pid, const std::string& what, int seconds) {
  if (pid < 0) {
    ADD_FAILURE() << what << ": could not be started";
    return -1;
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  int status = 0;
  while (!ChildEnded(pid, &status)) {
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(-pid, SIGKILL);
      // Reaches the child itself in case it has not got to setpgid yet and the group does not
      // exist.
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      ADD_FAILURE() << what << ": did not end within " << seconds << " s; killed";
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return status;
}

std::string ReadOutput(int fd, const std::string& prefix, int seconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  std::string text;
  for (;;) {
    // Worked out afresh for each byte, so the limit covers the whole call.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    struct pollfd p = {fd, POLLIN, 0};
    if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) {
      ADD_FAILURE() << "no "
                    << (prefix.empty() ? "end of the output" : "line \"" + prefix + "...\"")
                    << " within " << seconds << " s; read so far: " << text;
      return text;
    }
    char c;
    // Single bytes, so that nothing after the wanted line is taken from the next call.
    if (read(fd, &c, 1) != 1) return text;
    text += c;
    if (!prefix.empty() && c == '\n') {
      // Starts before the line end just read: in "a\nok\n" it finds index 1, so the line starts at
      // 2.
      size_t start = text.rfind('\n', text.size() - 2);
      start = start == std::string::npos ? 0 : start + 1;
      if (text.compare(start, prefix.size(), prefix) == 0) return text;
    }
  }
}

int RunShell(const std::string& command, int seconds) {
  return WaitChild(StartChild("/bin/sh", {"-c", command}), command, seconds);
}

}  // namespace zubtest
