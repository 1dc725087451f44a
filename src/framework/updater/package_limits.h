#pragma once
// Bounds on what an update package may be, against damaged or hostile ones.

#include <cstdint>

namespace trevani::fw {

struct PackageLimits {
  /// The downloaded .tar.gz.
  std::uint64_t max_package_bytes = 512ull << 20;
  /// The sum of the file sizes it unpacks to.
  std::uint64_t max_unpacked_bytes = 2ull << 30;
  /// Files, folders and links together.
  std::uint64_t max_entries = 100'000;
  /// The release manifest.
  std::uint64_t max_manifest_bytes = 1ull << 20;
};

}  // namespace trevani::fw
