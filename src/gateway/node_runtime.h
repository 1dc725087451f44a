#pragma once
// The private Node.js runtime: one pinned release, kept in the application's
// data folder and installed on first use (download, digest check, unpack into
// a staging folder beside it, move into place).

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "framework/app.h"

namespace trevani {

inline constexpr std::string_view node_version = "24.15.0";
inline constexpr std::string_view node_platform = "linux-x64";
inline constexpr std::string_view node_archive_kind = "tar.xz";

/// "node-v24.15.0-linux-x64".
std::string node_release_name();
/// "node-v24.15.0-linux-x64.tar.xz".
std::string node_archive_name();
/// "/dist/v24.15.0/node-v24.15.0-linux-x64.tar.xz".
std::string node_download_path();

/// Where the release comes from and how long its download may take. The
/// defaults are the build's settings; tests point it elsewhere.
struct NodeSource {
  std::string url;
  /// 64 lowercase hexadecimal characters.
  std::string sha256;
  std::chrono::milliseconds connect_timeout{std::chrono::seconds(30)};
  std::chrono::milliseconds total_timeout{std::chrono::seconds(600)};
  /// The archive is held in memory whole; a larger body is refused.
  std::uint64_t max_archive_bytes = std::uint64_t{512} << 20;
};

/// The build's distribution base + node_download_path(), and its digest.
NodeSource default_node_source();

/// Receives the boot page's status texts.
using BootStatusSink = std::function<void(std::string)>;

/// The runtime folder: the application data folder joined with "node", or
/// the framework's error text.
Result<std::filesystem::path> node_dir(const fw::AppHandle& app);

/// "bin/node" in the runtime folder when the runtime is installed there (its
/// "version" trims to node_version and bin/node is a file), else nothing.
std::optional<std::filesystem::path> installed_node_exe(const std::filesystem::path& dir);

/// The runtime check that starts every boot: installs the runtime when it is
/// missing, with status texts in the boot page. Success or the error text.
Status ensure_node_runtime(const fw::AppHandle& app, const NodeSource& source = default_node_source());
/// The same check on a given runtime folder, statuses to the sink.
Status check_node_runtime(const std::filesystem::path& dir, const BootStatusSink& status,
                          const NodeSource& source = default_node_source());

/// Downloads, verifies and unpacks the release into the runtime folder,
/// replacing whatever is there only at the very end.
Status install_node_runtime(const fw::AppHandle& app, const std::filesystem::path& dir,
                            const NodeSource& source = default_node_source());
Status install_node_runtime(const std::filesystem::path& dir, const BootStatusSink& status,
                            const NodeSource& source);

/// The whole archive in memory, with progress statuses; "下载 Node 失败：…" on failure.
Result<std::string> download_node_archive(const NodeSource& source, const BootStatusSink& status);

/// The file's SHA-256 as 64 lowercase hexadecimal characters, from the
/// system's sha256sum (fed the file on standard input), or "校验 Node 失败…".
Result<std::string> certutil_sha256(const std::filesystem::path& path);
/// The digest in a digest tool's standard output, by the first-word and
/// spaced-pairs rules; nothing when no line holds one.
std::optional<std::string> digest_from_tool_output(std::string_view output);

/// Whether text equals expected (lowercase), ignoring ASCII case in text.
bool matches_node_digest(std::string_view text, std::string_view expected);
/// The text without tab, line feed, form feed, carriage return and space.
std::string strip_ascii_whitespace(std::string_view text);

}  // namespace trevani
