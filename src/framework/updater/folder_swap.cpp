/*
 * Swaps a new folder in for an installed one by renames alone, and repairs the state that a
 * half-done swap leaves. swap_in_folder returns after a one-step exchange or goes through the
 * retired name. recover_interrupted_install has no record to read: it decides from which of the
 * sibling folders exist, so both must use the names built by the suffix functions here.
 */
#include "framework/updater/folder_swap.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace trevani::fw {
namespace {

bool present(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

Status remove_tree(const std::string& path) {
  std::error_code error;
  std::filesystem::remove_all(path, error);
  if (error) return fail("cannot remove " + path + ": " + error.message());
  return {};
}

// Only these errors lead to the two-rename path. Any other, such as EACCES, ends the swap with
// both folders where they were.
bool exchange_unsupported(int error) {
  return error == EINVAL || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP;
}

}  // namespace

std::string staged_folder(const std::string& dir) { return dir + ".update-new"; }
std::string retired_folder(const std::string& dir) { return dir + ".update-old"; }
std::string download_folder(const std::string& dir) { return dir + ".update-download"; }

SwapSteps SwapSteps::system() {
  return {
      [](const std::string& from, const std::string& to) {
        return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_EXCHANGE);
      },
      [](const std::string& from, const std::string& to) {
        return ::rename(from.c_str(), to.c_str());
      },
  };
}

Status swap_in_folder(const std::string& dir, const std::string& staged, const SwapSteps& steps) {
  if (steps.exchange(staged, dir) == 0) {
    (void)remove_tree(staged);  // now the old version; a leftover goes at the next start
    return {};
  }
  if (!exchange_unsupported(errno))
    return fail("cannot put the new version in place: " + std::string(std::strerror(errno)));
  auto retired = retired_folder(dir);
  if (steps.rename(dir, retired) != 0)
    return fail("cannot put the new version in place: " + std::string(std::strerror(errno)));
  // Until this rename succeeds nothing stands at dir. A stop here leaves the old version under the
  // retired name, where recover_interrupted_install finds it.
  if (steps.rename(staged, dir) != 0) {
    // Kept before the next rename, which may overwrite errno; the message should give the first
    // failure.
    std::string why = std::strerror(errno);
    if (steps.rename(retired, dir) != 0)
      return fail("cannot put the new version in place: " + why + "; the old version waits in " +
                  retired);
    return fail("cannot put the new version in place: " + why);
  }
  (void)remove_tree(retired);
  return {};
}

Status recover_interrupted_install(const std::string& dir) {
  auto staged = staged_folder(dir), retired = retired_folder(dir);
  // With /opt/app gone and /opt/app.update-old present, the old version gets its name back, and
  // the retired check below then finds nothing to delete.
  if (!present(dir) && present(retired)) {
    if (::rename(retired.c_str(), dir.c_str()) != 0)
      return fail("cannot put back " + dir + ": " + std::strerror(errno));
  }
  // With neither folder there, nothing is deleted, not even a staged one.
  if (!present(dir)) return {};
  if (present(staged))
    if (auto s = remove_tree(staged); !s) return s;
  if (present(retired))
    if (auto s = remove_tree(retired); !s) return s;
  return {};
}

}  // namespace trevani::fw
