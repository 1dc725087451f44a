#pragma once
// Random bytes from the kernel's generator.

#include <cstdint>
#include <span>

#include "base/result.h"

namespace trevani::platform {

/// Fills every byte from getrandom(2); fails with the system's error text.
Status fill_random(std::span<std::uint8_t> bytes);

}  // namespace trevani::platform
