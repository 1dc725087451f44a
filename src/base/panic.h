#pragma once
// Panics: the fatal path only. panic() runs the process-wide hook, then
// throws PanicUnwind so the thread unwinds. Thread wrappers catch it: a
// background thread ends, the main thread (or any callback the event loop
// runs) ends the process with exit code 101.

#include <functional>
#include <optional>
#include <source_location>
#include <string>

namespace trevani {

struct PanicInfo {
  std::string file;
  unsigned line = 0;
  unsigned column = 0;
  std::optional<std::string> message;  // absent when the payload is not text

  /// "panicked at file:line:column", plus ":\n" and the message when there is one.
  std::string description() const;
};

using PanicHook = std::function<void(const PanicInfo&)>;

/// Thrown by panic() after the hook has run; never caught by ordinary code.
struct PanicUnwind {
  PanicInfo info;
};

/// Replaces the hook and returns the one that was installed.
PanicHook take_panic_hook();
void set_panic_hook(PanicHook hook);

/// The hook installed at process start: writes the description to stderr.
void default_panic_hook(const PanicInfo& info);

[[noreturn]] void panic(std::string message,
                        std::source_location where = std::source_location::current());
/// A panic whose payload is not text: the description is the position alone.
[[noreturn]] void panic_without_message(
    std::source_location where = std::source_location::current());

/// For a callback that may not unwind (a library's fatal-error hook): runs the
/// hook as panic() does, then ends the process with exit code 101.
[[noreturn]] void panic_and_exit(std::string message,
                                 std::source_location where = std::source_location::current());

/// Exit code of a panic that leaves the main thread.
inline constexpr int panic_exit_code = 101;

/// Runs body; a panic (or any stray exception, reported as a panic) leaving it
/// ends the process with exit code 101. For the main thread and event-loop callbacks.
void run_or_exit_on_panic(const std::function<void()>& body);

/// Runs body; a panic leaving it just ends the calling thread's work. For threads.
void run_catching_panic(const std::function<void()>& body);

}  // namespace trevani
