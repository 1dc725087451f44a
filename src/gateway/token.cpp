#include "gateway/token.h"

#include <array>

#include "platform/random.h"

namespace trevani {

std::string hex_encode(std::span<const std::uint8_t> bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (std::uint8_t byte : bytes) {
    out.push_back(digits[byte >> 4]);
    out.push_back(digits[byte & 0x0F]);
  }
  return out;
}

Result<std::string> make_gateway_token() {
  std::array<std::uint8_t, 32> bytes{};
  if (!platform::fill_random(bytes)) return fail("无法生成网关令牌");
  return hex_encode(bytes);
}

}  // namespace trevani
