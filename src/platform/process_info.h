#pragma once
// What /proc tells about another process of this machine: which file it
// runs, its arguments, and whether it has ended. Every lookup that cannot
// be made (the process is gone, or belongs to another user) says so in its
// type.

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace trevani::platform {

/// One file, whatever path reaches it.
struct FileId {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileId&) const = default;
};

/// The file at path, links followed.
std::optional<FileId> file_id(const std::string& path);

/// The file the process runs (/proc/<pid>/exe).
std::optional<FileId> process_executable(std::uint32_t pid);
/// Its path as the kernel names it.
std::optional<std::string> process_executable_path(std::uint32_t pid);

/// Its argument vector (/proc/<pid>/cmdline), argv[0] first; empty when
/// unreadable.
std::vector<std::string> process_arguments(std::uint32_t pid);

/// The file that path names for the process: relative paths from its
/// working directory.
std::optional<FileId> file_id_seen_by(std::uint32_t pid, const std::string& path);

/// True once the process no longer runs: gone, or a zombie whose files the
/// kernel has already closed.
bool process_has_ended(std::uint32_t pid);

}  // namespace trevani::platform
