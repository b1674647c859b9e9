// spawn.h - starting a reference tool or one of our binaries from a
// benchmark: without a shell, its standard output on /dev/null so that only
// the benchmark's own figures are printed.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <string>
#include <vector>

extern char** environ;

namespace bench {

// Starts ARGV (its first word looked up on PATH) with ENVP, or this
// process's environment when ENVP is null. Gives the child, or -1.
inline pid_t SpawnQuiet(const std::vector<std::string>& argv, char** envp = nullptr) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  int spawned = posix_spawnp(&pid, args[0], &quiet, nullptr, args.data(), envp ? envp : environ);
  posix_spawn_file_actions_destroy(&quiet);
  return spawned == 0 ? pid : -1;
}

// Waits for PID; true when it exited 0. *USAGE, when given, gets what it used.
inline bool ExitedOk(pid_t pid, rusage* usage = nullptr) {
  rusage ignored{};
  int status = 0;
  if (pid < 0 || wait4(pid, &status, 0, usage ? usage : &ignored) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace bench
