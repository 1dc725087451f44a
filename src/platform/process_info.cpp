#include "platform/process_info.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace trevani::platform {
namespace {

std::string proc_path(std::uint32_t pid, const char* entry) {
  return "/proc/" + std::to_string(pid) + "/" + entry;
}

std::optional<std::string> read_whole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

std::optional<FileId> file_id(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return FileId{info.st_dev, info.st_ino};
}

std::optional<FileId> process_executable(std::uint32_t pid) {
  return file_id(proc_path(pid, "exe"));
}

std::optional<std::string> process_executable_path(std::uint32_t pid) {
  std::error_code error;
  auto path = std::filesystem::read_symlink(proc_path(pid, "exe"), error);
  if (error) return std::nullopt;
  return path.string();
}

std::vector<std::string> process_arguments(std::uint32_t pid) {
  auto text = read_whole(proc_path(pid, "cmdline"));
  std::vector<std::string> args;
  if (!text) return args;
  std::size_t start = 0;
  while (start < text->size()) {
    std::size_t end = text->find('\0', start);
    if (end == std::string::npos) end = text->size();
    args.push_back(text->substr(start, end - start));
    start = end + 1;
  }
  return args;
}

std::optional<FileId> file_id_seen_by(std::uint32_t pid, const std::string& path) {
  if (!path.empty() && path.front() == '/') return file_id(path);
  return file_id(proc_path(pid, "cwd") + "/" + path);
}

bool process_has_ended(std::uint32_t pid) {
  auto stat = read_whole(proc_path(pid, "stat"));
  if (!stat) return true;
  // "<pid> (<command>) <state> ...": the command may hold blanks and parentheses.
  std::size_t close = stat->rfind(')');
  if (close == std::string::npos || close + 2 >= stat->size()) return false;
  char state = (*stat)[close + 2];
  return state == 'Z' || state == 'X';
}

}  // namespace trevani::platform
