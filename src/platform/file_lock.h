#pragma once
// An exclusive lock on a file, taken without waiting and held until the
// lock is dropped or the process ends.

#include <optional>
#include <string>

#include "base/result.h"
#include "platform/fd.h"

namespace trevani::platform {

class FileLock {
 public:
  /// Creates the file (mode 0600) when missing and locks it (flock). Nothing
  /// while another holder has it; an error when the file cannot be opened.
  /// The descriptor is close-on-exec, so no child keeps the lock alive.
  static Result<std::optional<FileLock>> try_take(const std::string& path);

  FileLock(FileLock&&) noexcept = default;
  FileLock& operator=(FileLock&&) noexcept = default;

 private:
  explicit FileLock(Fd fd) : fd_(std::move(fd)) {}
  Fd fd_;
};

}  // namespace trevani::platform
