/*
 * Opens or creates a lock file, asks for an exclusive flock without blocking, and hands the
 * descriptor to the returned FileLock.
 */
#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <cstring>

namespace trevani::platform {

Result<std::optional<FileLock>> FileLock::try_take(const std::string& path) {
  // O_NOFOLLOW makes the open fail when the last path component is a symbolic link.
  Fd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd.valid()) return fail(path + ": " + std::strerror(errno));
  while (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) return std::optional<FileLock>();
    if (errno != EINTR) return fail(path + ": " + std::strerror(errno));
  }
  return std::optional<FileLock>(FileLock(std::move(fd)));
}

}  // namespace trevani::platform
