/*
 * Starts child processes with posix_spawnp and collects their output and exit status. All three
 * ways of running a command go through spawn(): run_captured drains both pipes and then waits,
 * run_inheriting just waits, and spawn_with_pipes hands the pid and read ends to a ChildProcess,
 * whose owner calls wait() to reap it. The parent's write ends close when spawn() returns, which
 * lets a reader see end of file.
 */
#include "platform/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>

extern char** environ;

namespace trevani::platform {
namespace {

std::string errno_text(int code) { return std::strerror(code); }

// Gives one entry per name: the map holds the last value, the list the position where the name was
// first seen. With A=1 and B=2 inherited and A=3 in the command, the result is A=3, B=2. An
// inherited entry without "=" comes out as "NAME=".
std::vector<std::string> environment_with(const Command& command) {
  std::map<std::string, std::string> vars;
  std::vector<std::string> order;
  for (char** entry = environ; *entry; ++entry) {
    std::string item = *entry;
    auto eq = item.find('=');
    std::string name = item.substr(0, eq);
    if (!vars.count(name)) order.push_back(name);
    vars[name] = eq == std::string::npos ? "" : item.substr(eq + 1);
  }
  for (const auto& [name, value] : command.env) {
    if (!vars.count(name)) order.push_back(name);
    vars[name] = value;
  }
  std::vector<std::string> out;
  for (const auto& name : order) out.push_back(name + "=" + vars[name]);
  return out;
}

// The pointers refer into texts, which must outlive their use and stay unchanged meanwhile; the
// closing null ends the array as exec expects.
std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> out;
  for (auto& text : texts) out.push_back(text.data());
  out.push_back(nullptr);
  return out;
}

struct Pipe {
  Fd read, write;
};

Result<Pipe> make_pipe() {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return fail(errno_text(errno));
  return Pipe{Fd(fds[0]), Fd(fds[1])};
}

enum class Output { inherit, pipe };

struct Spawned {
  pid_t pid;
  Fd out, err;
};

Result<Spawned> spawn(const Command& command, Output output) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  struct Cleanup {
    posix_spawn_file_actions_t* a;
    ~Cleanup() { posix_spawn_file_actions_destroy(a); }
  } cleanup{&actions};

  std::string input = command.stdin_file.value_or("/dev/null");
  // File actions run in the child in the order added, so a relative stdin_file is opened before
  // the change to cwd and resolves against the parent's directory.
  posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
  Pipe out, err;
  if (output == Output::pipe) {
    auto o = make_pipe();
    if (!o) return fail(o.error());
    auto e = make_pipe();
    if (!e) return fail(e.error());
    out = std::move(*o), err = std::move(*e);
    // The copies on 1 and 2 do not carry close-on-exec, so they survive the exec.
    posix_spawn_file_actions_adddup2(&actions, out.write.get(), 1);
    posix_spawn_file_actions_adddup2(&actions, err.write.get(), 2);
  }
  if (command.cwd) posix_spawn_file_actions_addchdir_np(&actions, command.cwd->c_str());
  // Nothing else of ours: a descriptor held by a child keeps its other end
  // open (the web engine's helpers wait on one to see the app end).
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults;
  sigemptyset(&defaults);
  // An ignored SIGPIPE and blocked signals would pass through exec; the child gets the default
  // action and an empty mask instead.
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  std::vector<std::string> argv_text{command.program};
  argv_text.insert(argv_text.end(), command.args.begin(), command.args.end());
  auto env_text = environment_with(command);
  auto argv = pointers(argv_text);
  auto envp = pointers(env_text);
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, command.program.c_str(), &actions, &attr, argv.data(), envp.data());
  posix_spawnattr_destroy(&attr);
  // posix_spawnp returns the error number, so errno is not consulted.
  if (rc != 0) return fail(errno_text(rc));
  return Spawned{pid, std::move(out.read), std::move(err.read)};
}

std::optional<int> wait_for(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return std::nullopt;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return std::nullopt;
}

// Reads both pipes to their end without letting either fill up.
void drain(Fd& out, Fd& err, std::string& out_text, std::string& err_text) {
  char buffer[65536];
  pollfd fds[2] = {{out.get(), POLLIN, 0}, {err.get(), POLLIN, 0}};
  std::string* sinks[2] = {&out_text, &err_text};
  int open = 2;
  while (open > 0) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        // poll skips negative descriptors, so a finished pipe drops out while the other goes on.
        // POLLHUP alone does not end a pipe, as buffered bytes may remain until read returns 0.
        fds[i].fd = -1;
        --open;
      }
    }
  }
}

}  // namespace

void Fd::reset(int fd) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

Result<Completed> run_captured(const Command& command) {
  auto child = spawn(command, Output::pipe);
  if (!child) return fail(child.error());
  Completed done;
  // Draining comes before waiting: a child that fills a pipe blocks in write and would never exit.
  drain(child->out, child->err, done.out, done.err);
  done.exit_code = wait_for(child->pid);
  return done;
}

Result<std::optional<int>> run_inheriting(const Command& command) {
  auto child = spawn(command, Output::inherit);
  if (!child) return fail(child.error());
  return wait_for(child->pid);
}

Result<ChildProcess> spawn_with_pipes(const Command& command) {
  auto child = spawn(command, Output::pipe);
  if (!child) return fail(child.error());
  return ChildProcess(child->pid, std::move(child->out), std::move(child->err));
}

Status ChildProcess::terminate() {
  // kill with 0 or -1 would signal a whole group or every process it may reach, and a reaped pid
  // may already belong to another process.
  if (pid_ <= 0 || reaped_) return fail("process already ended");
  // This only sends the signal; the child keeps its pid until wait() reaps it.
  if (::kill(pid_, SIGKILL) != 0) return fail(errno_text(errno));
  return {};
}

Status ChildProcess::wait() {
  if (pid_ <= 0 || reaped_) return fail("process already ended");
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0) {
    if (errno != EINTR) return fail(errno_text(errno));
  }
  reaped_ = true;
  return {};
}

}  // namespace trevani::platform
