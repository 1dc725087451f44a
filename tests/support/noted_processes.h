#pragma once
// Ending the processes a test's stand-in programs noted in a file, by pid.

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <filesystem>
#include <sstream>

#include "support/read_file.h"

namespace trevani::test {

/// Kills and reaps every pid listed (one per line) in the file; none when
/// the file is missing.
inline void end_noted_processes(const std::filesystem::path& pid_file) {
  std::istringstream pids(read_file(pid_file));
  for (pid_t pid; pids >> pid;) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
}

}  // namespace trevani::test
