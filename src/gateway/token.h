#pragma once
// The per-run access token the gateway and the shell share.

#include <cstdint>
#include <span>
#include <string>

#include "base/result.h"

namespace trevani {

/// Each byte as two lowercase hexadecimal digits, high digit first.
std::string hex_encode(std::span<const std::uint8_t> bytes);

/// 32 bytes from the system's generator as 64 hexadecimal characters, or
/// "无法生成网关令牌". Never logged, never stored.
Result<std::string> make_gateway_token();

}  // namespace trevani
