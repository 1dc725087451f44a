/*
 * Walks through candidate places until one yields a folder that belongs to the effective user
 * alone. Each result comes from make_private_dir, which creates first and checks afterwards, so a
 * folder that already existed meets the same test as a new one. A candidate that fails leads to
 * the next.
 */
#include "platform/private_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/paths.h"

namespace trevani::platform {
namespace {

std::string absolute_env(const char* name) {
  const char* value = std::getenv(name);
  return value && value[0] == '/' ? std::string(value) : std::string();
}

std::string temp_folder() {
  std::string tmp = absolute_env("TMPDIR");
  return tmp.empty() ? "/tmp" : tmp;
}

Result<std::string> in_user_data(const std::string& name) {
  auto data = user_data_dir();
  if (!data) return data;
  std::filesystem::path app = std::filesystem::path(*data) / name;
  std::error_code error;
  // These parents get default permissions; only the "run" folder inside has to be private.
  std::filesystem::create_directories(app, error);
  if (error) return fail(app.string() + ": " + error.message());
  return make_private_dir((app / "run").string());
}

}  // namespace

bool is_private_dir(const std::string& path) {
  struct stat info {};
  // lstat does not follow a final link, so a link to a private folder fails the S_ISDIR test.
  if (::lstat(path.c_str(), &info) != 0) return false;
  // Mode 0755 leaves 055 under the mask and is refused; 0700 leaves 0.
  return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

Result<std::string> make_private_dir(const std::string& path) {
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
    return fail(path + ": " + std::strerror(errno));
  if (!is_private_dir(path)) return fail(path + ": not a folder of this user alone");
  return path;
}

Result<std::string> private_runtime_dir(const std::string& name) {
  std::string runtime = absolute_env("XDG_RUNTIME_DIR");
  if (!runtime.empty() && is_private_dir(runtime)) {
    // A failure here is dropped: the final message holds only the errors of the two later places.
    if (auto own = make_private_dir(runtime + "/" + name)) return own;
  }
  auto tmp = make_private_dir(temp_folder() + "/" + name + "-" + std::to_string(::geteuid()));
  if (tmp) return tmp;
  auto data = in_user_data(name);
  if (data) return data;
  return fail(tmp.error() + "; " + data.error());
}

}  // namespace trevani::platform
