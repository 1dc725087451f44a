#include "gateway/node_runtime.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "base/text.h"
#include "build_settings.h"
#include "gateway/boot_log.h"
#include "gateway/boot_status.h"
#include "platform/process.h"

namespace trevani {
namespace fs = std::filesystem;
namespace {

fs::path exe_in(const fs::path& dir) { return dir / "bin" / "node"; }

// Writes the whole file; the system's error text on failure.
Status write_file(const fs::path& path, std::string_view bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return fail(std::strerror(errno));
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int error = errno;
      ::close(fd);
      return fail(std::strerror(error));
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  if (::close(fd) != 0) return fail(std::strerror(errno));
  return {};
}

// Whether anything (a folder, a file, a link) is at the path.
bool something_at(const fs::path& path) {
  std::error_code error;
  return fs::symlink_status(path, error).type() != fs::file_type::not_found && !error;
}

Status remove_tree(const fs::path& path) {
  std::error_code error;
  fs::remove_all(path, error);
  if (error) return fail(error.message());
  return {};
}

void discard(const fs::path& path) {
  std::error_code ignored;
  fs::remove_all(path, ignored);
}

// The parent and an empty staging folder beside the runtime folder.
Result<fs::path> prepare_staging(const fs::path& dir) {
  fs::path parent = dir.parent_path();
  if (parent.empty()) return fail("找不到 Node 安装目录");
  std::error_code error;
  fs::create_directories(parent, error);
  if (error) return fail(error.message());
  fs::path staging = parent / ".node.partial";
  if (something_at(staging))
    if (auto removed = remove_tree(staging); !removed) return fail(removed.error());
  fs::create_directories(staging, error);
  if (error) return fail(error.message());
  return staging;
}

Status verify_archive(const fs::path& archive, const fs::path& staging, const NodeSource& source) {
  auto digest = certutil_sha256(archive);
  if (!digest) {
    discard(staging);
    return fail(digest.error());
  }
  if (digest->size() != 64 || !matches_node_digest(*digest, source.sha256)) {
    discard(staging);
    return fail("Node 安装包校验失败：" + *digest);
  }
  write_boot_log("Node 安装包校验通过 " + *digest);
  return {};
}

Status unpack_archive(const fs::path& archive, const fs::path& staging) {
  write_boot_log(format_text("解压 Node {} {}", {"-xf", archive.string()}));
  platform::Command tar;
  tar.program = "tar";
  tar.args = {"-xf", archive.string(), "-C", staging.string(), "--strip-components=1"};
  auto ran = platform::run_inheriting(tar);
  if (!ran) return fail("解压 Node 失败：" + ran.error());
  std::error_code ignored;
  fs::remove(archive, ignored);
  if (*ran != 0) {
    discard(staging);
    return fail("解压 Node 失败");
  }
  return {};
}

// Puts the unpacked release in place of whatever the runtime folder holds.
Status move_into_place(const fs::path& staging, const fs::path& dir) {
  if (auto written = write_file(staging / "version", node_version); !written)
    return fail("安装 Node 失败：" + written.error());
  if (something_at(dir))
    if (auto removed = remove_tree(dir); !removed) return fail(removed.error());
  std::error_code error;
  fs::rename(staging, dir, error);
  if (error) return fail("安装 Node 失败：" + error.message());
  return {};
}

}  // namespace

std::string node_release_name() {
  return format_text("node-v{}-{}", {node_version, node_platform});
}

std::string node_archive_name() { return node_release_name() + "." + std::string(node_archive_kind); }

std::string node_download_path() {
  return format_text("/dist/v{}/{}", {node_version, node_archive_name()});
}

NodeSource default_node_source() {
  NodeSource source;
  source.url = std::string(build::node_dist_base) + node_download_path();
  source.sha256 = build::node_sha256;
  for (char& c : source.sha256)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return source;
}

Result<fs::path> node_dir(const fw::AppHandle& app) {
  auto data = app.app_data_dir();
  if (!data) return fail(data.error());
  return fs::path(*data) / "node";
}

std::optional<fs::path> installed_node_exe(const fs::path& dir) {
  std::ifstream in(dir / "version", std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  std::string version = text.str();
  if (!is_valid_utf8(version) || trim_unicode_whitespace(version) != node_version) return std::nullopt;
  std::error_code error;
  fs::path exe = exe_in(dir);
  if (!fs::is_regular_file(exe, error)) return std::nullopt;
  return exe;
}

Status install_node_runtime(const fs::path& dir, const BootStatusSink& status, const NodeSource& source) {
  auto archive = download_node_archive(source, status);
  if (!archive) return fail(archive.error());
  auto staging = prepare_staging(dir);
  if (!staging) return fail(staging.error());

  fs::path archive_path = *staging / node_archive_name();
  if (auto saved = write_file(archive_path, *archive); !saved) {
    discard(*staging);
    return fail("保存 Node 失败：" + saved.error());
  }
  write_boot_log(format_text("已保存 Node 安装包 {} 字节 {}",
                             {std::to_string(archive->size()), archive_path.string()}));
  archive = Error{};  // the bytes are on disk now
  if (auto verified = verify_archive(archive_path, *staging, source); !verified) return verified;
  if (auto unpacked = unpack_archive(archive_path, *staging); !unpacked) return unpacked;
  if (auto placed = move_into_place(*staging, dir); !placed) return placed;
  write_boot_log("Node 已安装到 " + dir.string());
  return {};
}

Status install_node_runtime(const fw::AppHandle& app, const fs::path& dir, const NodeSource& source) {
  return install_node_runtime(dir, [&app](std::string text) { set_boot_status(app, std::move(text)); },
                              source);
}

Status check_node_runtime(const fs::path& dir, const BootStatusSink& status, const NodeSource& source) {
  write_boot_log("Node 目录 " + dir.string());
  if (auto exe = installed_node_exe(dir)) {
    write_boot_log(format_text("已安装 Node {} {}", {node_version, exe->string()}));
    return {};
  }
  write_boot_log(format_text("未安装 Node {}，开始安装", {node_version}));
  if (auto installed = install_node_runtime(dir, status, source); !installed) return installed;
  status("正在启动");
  write_boot_log("运行环境安装完成，继续启动");
  if (!installed_node_exe(dir)) return fail("找不到 Node：" + exe_in(dir).string());
  return {};
}

Status ensure_node_runtime(const fw::AppHandle& app, const NodeSource& source) {
  auto dir = node_dir(app);
  if (!dir) return fail(dir.error());
  return check_node_runtime(*dir, [&app](std::string text) { set_boot_status(app, std::move(text)); },
                            source);
}

}  // namespace trevani
