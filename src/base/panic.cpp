/*
 * Runs one process-wide hook for a panic and then unwinds or exits. panic builds a PanicInfo, and
 * raise calls the hook and throws PanicUnwind, which the two run_ wrappers catch at the bottom of
 * a thread or callback. The hook has therefore already reported by the time a wrapper sees the
 * unwind.
 */
#include "base/panic.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>

namespace trevani {
namespace {

std::mutex hook_lock;
// Call only with hook_lock held. The local static is built on first use, so a panic during static
// initialisation still finds the default hook.
PanicHook& hook_slot() {
  static PanicHook hook = default_panic_hook;
  return hook;
}

// Returns a copy, so the hook runs outside the lock and may itself replace the hook without
// deadlock.
PanicHook current_hook() {
  std::lock_guard guard(hook_lock);
  return hook_slot();
}

PanicInfo info_at(std::source_location where, std::optional<std::string> message) {
  return PanicInfo{where.file_name(), static_cast<unsigned>(where.line()),
                   static_cast<unsigned>(where.column()), std::move(message)};
}

[[noreturn]] void raise(PanicInfo info) {
  if (auto hook = current_hook()) hook(info);
  throw PanicUnwind{std::move(info)};
}

// A C++ exception that escapes into a wrapper is a defect: treat it as a panic
// raised there, so it is reported like one.
void report_stray(const char* what) {
  PanicInfo info{__FILE__, static_cast<unsigned>(__LINE__), 1,
                 std::string("uncaught exception: ") + what};
  if (auto hook = current_hook()) hook(info);
}

}  // namespace

std::string PanicInfo::description() const {
  std::string text = "panicked at " + file + ":" + std::to_string(line) + ":" +
                     std::to_string(column);
  if (message) text += ":\n" + *message;
  return text;
}

PanicHook take_panic_hook() {
  std::lock_guard guard(hook_lock);
  PanicHook previous = std::move(hook_slot());
  // A moved-from std::function has an unspecified state, so it is emptied explicitly. Until a new
  // hook is set, panics unwind without a report.
  hook_slot() = nullptr;
  return previous;
}

void set_panic_hook(PanicHook hook) {
  std::lock_guard guard(hook_lock);
  hook_slot() = std::move(hook);
}

void default_panic_hook(const PanicInfo& info) {
  // One write of the whole line: a NUL in the message must not cut it.
  const std::string line = "thread panicked: " + info.description() + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

void panic(std::string message, std::source_location where) {
  raise(info_at(where, std::move(message)));
}

void panic_and_exit(std::string message, std::source_location where) {
  if (auto hook = current_hook()) hook(info_at(where, std::move(message)));
  // _Exit flushes no streams and runs no destructors or exit handlers, so buffered output is
  // written out first.
  std::fflush(nullptr);
  std::_Exit(panic_exit_code);
}

void panic_without_message(std::source_location where) {
  raise(info_at(where, std::nullopt));
}

void run_or_exit_on_panic(const std::function<void()>& body) {
  try {
    body();
  } catch (const PanicUnwind&) {
    std::fflush(nullptr);
    std::_Exit(panic_exit_code);
  } catch (const std::exception& e) {
    report_stray(e.what());
    std::fflush(nullptr);
    std::_Exit(panic_exit_code);
  }
}

void run_catching_panic(const std::function<void()>& body) {
  try {
    body();
  } catch (const PanicUnwind&) {
  } catch (const std::exception& e) {
    report_stray(e.what());
  }
}

}  // namespace trevani
