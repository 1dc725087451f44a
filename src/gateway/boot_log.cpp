#include "gateway/boot_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "base/stderr_line.h"

namespace trevani {
namespace {

void append(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace

std::string boot_log_path() {
  const char* folder = std::getenv("USERPROFILE");
  if (!folder) folder = std::getenv("HOME");
  if (!folder) folder = ".";
  return (std::filesystem::path(folder) / ".trevani" / "logs" / "boot.log").string();
}

std::string boot_log_line(std::string_view text) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
  std::string line = stamp;
  line += ' ';
  line += text;
  return line;
}

void write_boot_log(std::string_view text) {
  std::string line = boot_log_line(text);
  write_stderr_line(line);

  std::filesystem::path path = boot_log_path();
  std::error_code ignored;
  std::filesystem::create_directories(path.parent_path(), ignored);
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  append(fd, line);
  append(fd, "\n");
  ::close(fd);
}

}  // namespace trevani
