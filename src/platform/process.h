#pragma once
// Child processes, started with argument vectors (never through a shell).
// A program name without a slash is looked up on PATH.

#include <sys/types.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/result.h"
#include "platform/fd.h"

namespace trevani::platform {

struct Command {
  std::string program;
  std::vector<std::string> args;
  /// Working directory of the child; nothing: inherited.
  std::optional<std::string> cwd;
  /// Variables added to (or replacing those of) the inherited environment.
  std::vector<std::pair<std::string, std::string>> env;
  /// Standard input from this file; nothing: the null device.
  std::optional<std::string> stdin_file;
};

/// A program found on PATH with its arguments, everything else as default.
inline Command tool_command(std::string program, std::vector<std::string> args) {
  Command command;
  command.program = std::move(program);
  command.args = std::move(args);
  return command;
}

struct Completed {
  /// Exit status when the child exited normally; nothing when a signal ended it.
  std::optional<int> exit_code;
  std::string out;
  std::string err;

  bool succeeded() const { return exit_code == 0; }
};

/// Runs the command to its end with standard output and error captured.
/// Fails with the system's error text when it cannot be started.
Result<Completed> run_captured(const Command& command);

/// Runs the command to its end with the parent's standard output and error.
Result<std::optional<int>> run_inheriting(const Command& command);

/// A running child with pipes on its standard output and error. Dropping it
/// closes what it still holds but leaves the process running.
class ChildProcess {
 public:
  ChildProcess() = default;
  ChildProcess(pid_t pid, Fd out, Fd err) : pid_(pid), out_(std::move(out)), err_(std::move(err)) {}
  ChildProcess(ChildProcess&&) noexcept = default;
  ChildProcess& operator=(ChildProcess&&) noexcept = default;

  pid_t pid() const { return pid_; }
  /// The pipes, each taken once; an invalid Fd after that.
  Fd take_stdout() { return std::move(out_); }
  Fd take_stderr() { return std::move(err_); }

  /// SIGKILL; fails when the process is gone. Then waits without a limit.
  Status terminate();
  Status wait();

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
  Fd out_;
  Fd err_;
};

/// Starts the command with standard input per the command and new pipes on
/// standard output and error.
Result<ChildProcess> spawn_with_pipes(const Command& command);

}  // namespace trevani::platform
