/*
 * Looks up the executable, the working directory and the user's data folder, with lookup failures
 * returned as an error Result.
 */
#include "platform/paths.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace trevani::platform {

Result<std::string> executable_path() {
  std::error_code error;
  // On Linux the kernel points this link at the running binary, so neither argv[0] nor PATH
  // matters.
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return fail(error.message());
  return path.string();
}

Result<std::string> current_dir() {
  std::error_code error;
  auto path = std::filesystem::current_path(error);
  if (error) return fail(error.message());
  return path.string();
}

Result<std::string> user_data_dir() {
  // XDG: a value that is unset, empty or relative is ignored.
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // With XDG_DATA_HOME set to "data" and HOME to "/home/u", the result is "/home/u/.local/share".
  if (xdg && xdg[0] == '/') return std::string(xdg);
  const char* home = std::getenv("HOME");
  if (!home || home[0] == '\0') return fail("unknown path: no home directory");
  return (std::filesystem::path(home) / ".local" / "share").string();
}

}  // namespace trevani::platform
