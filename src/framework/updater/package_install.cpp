/*
 * Runs an update from a package file to the replaced install folder, refusing unsuitable folders
 * before anything is unpacked. The stages of install_package share one status, so the first
 * failure skips the rest and reaches a single clean-up. Two guards work side by side: the claim,
 * which callers hold across download and install, and the mutex, which covers single calls that
 * change the folders.
 */
#include "framework/updater/package_install.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "framework/updater/install_list.h"
#include "framework/updater/package_unpack.h"

namespace trevani::fw {
namespace {

// One install or clean-up at a time in this process.
std::mutex& install_lock() {
  static std::mutex lock;
  return lock;
}

std::atomic<bool>& install_claimed() {
  static std::atomic<bool> claimed{false};
  return claimed;
}

Status check_executable(const std::string& staged, const std::string& name) {
  struct stat st;
  auto path = staged + "/" + name;
  // stat follows links, so a link to an executable regular file passes.
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || !(st.st_mode & S_IXUSR))
    return fail("the package holds no executable " + name + " at its top");
  return {};
}

}  // namespace

// exchange returns the former value, so of several claims made at once just one sees false and
// holds it.
InstallClaim::InstallClaim() : held_(!install_claimed().exchange(true)) {}

InstallClaim::~InstallClaim() {
  // A claim that was refused must not clear the flag, or it would release the real holder's.
  if (held_) install_claimed() = false;
}

Status check_install_folder_writable(const std::string& dir) {
  auto parent = std::filesystem::path(dir).parent_path().string();
  // The root folder is its own parent, so the last test refuses "/", which has no place beside it
  // for a staged copy.
  if (dir.empty() || dir.front() != '/' || parent == dir)
    return fail("the install folder cannot be replaced: " + dir);
  // The parent must be writable because the renames change its entries, and the folder itself
  // because its content is deleted once it is replaced. AT_EACCESS asks for the effective user.
  for (const auto& path : {dir, parent}) {
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)
      return fail("the install folder is not writable: " + path + ": " + std::strerror(errno));
  }
  return {};
}

Status install_package(const std::string& package, const InstallTarget& target,
                       const PackageLimits& limits, const SwapSteps& steps) {
  // The mutex is not recursive, so nothing called below may take it; that is why the clean-up is
  // recover_interrupted_install and not recover_install_folder.
  std::lock_guard guard(install_lock());
  if (auto s = check_install_folder_writable(target.dir); !s) return s;
  if (auto s = check_installed_folder(target.dir); !s) return s;
  if (auto s = recover_interrupted_install(target.dir); !s)
    return fail("cannot clean up after an earlier update: " + s.error());
  auto staged = staged_folder(target.dir);
  auto status = unpack_package(package, staged, limits);
  if (status) status = check_package_install_list(staged);
  if (status) status = check_executable(staged, target.executable_name);
  // As the old folder was, but never writable by others.
  struct stat st;
  // Done before the swap so that the folder arrives with its final mode: 0775 becomes 0755, and
  // 0700 stays 0700.
  if (status && ::stat(target.dir.c_str(), &st) == 0) ::chmod(staged.c_str(), st.st_mode & 0755);
  if (status) status = swap_in_folder(target.dir, staged, steps);
  if (!status) {
    std::error_code ignored;
    std::filesystem::remove_all(staged, ignored);
  }
  return status;
}

Result<std::string> make_download_folder(const std::string& dir) {
  std::lock_guard guard(install_lock());
  auto folder = download_folder(dir);
  std::error_code error;
  std::filesystem::remove_all(folder, error);
  // mkdir fails if the name exists again, so success means a new folder, open to its owner alone.
  if (error || ::mkdir(folder.c_str(), 0700) != 0)
    return fail("cannot make a folder for the download: " + folder + ": " +
                (error ? error.message() : std::string(std::strerror(errno))));
  return folder;
}

Status recover_install_folder(const std::string& dir) {
  // Held until the return, so no other claim can start a download while the folder is being
  // removed.
  InstallClaim claim;
  if (!claim.held()) return {};
  std::lock_guard guard(install_lock());
  if (auto s = recover_interrupted_install(dir); !s) return s;
  std::error_code error;
  std::filesystem::remove_all(download_folder(dir), error);
  if (error) return fail("cannot remove " + download_folder(dir) + ": " + error.message());
  return {};
}

}  // namespace trevani::fw
