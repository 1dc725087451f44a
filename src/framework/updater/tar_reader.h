#pragma once
// Reads a tar stream (POSIX ustar, pax extended headers, GNU long names),
// entry by entry, without touching the file system.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "base/result.h"

namespace trevani::fw {

enum class TarEntryType { file, directory, symlink, hard_link, device, fifo, other };

struct TarEntry {
  TarEntryType type = TarEntryType::other;
  std::string path;         // as the archive writes it
  std::string link_target;  // links only
  std::uint32_t mode = 0;   // permission bits
  std::uint64_t size = 0;   // bytes of data (files)
};

class TarReader {
 public:
  /// Fills up to size bytes; 0 at the end of the stream.
  using Source = std::function<Result<std::size_t>(char* buffer, std::size_t size)>;

  explicit TarReader(Source source) : source_(std::move(source)) {}

  /// The next entry; nothing at the end of the archive. Unread data of the
  /// previous entry is skipped.
  Result<std::optional<TarEntry>> next();

  /// Reads up to size bytes of the current entry's data; 0 at its end.
  Result<std::size_t> read(char* buffer, std::size_t size);

 private:
  Status read_exact(char* buffer, std::size_t size);
  Status skip(std::uint64_t size);
  Status skip_rest_of_entry();
  Result<std::string> read_meta(std::uint64_t size);

  Source source_;
  std::uint64_t remaining_ = 0;  // data bytes of the current entry
  std::uint64_t padding_ = 0;    // up to the next 512-byte block
  bool ended_ = false;
};

}  // namespace trevani::fw
