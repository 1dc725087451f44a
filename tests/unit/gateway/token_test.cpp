/*
 * Checks the hex encoder, the gateway token's form and the platform's random bytes.
 */
#include "gateway/token.h"

#include <gtest/gtest.h>

#include <array>
#include <regex>

#include "platform/random.h"

namespace trevani {
namespace {

TEST(HexEncode, TwoLowercaseDigitsPerByteInOrder) {
  // 0x00 and 0x0f show that small bytes keep their leading zero: 5 bytes always give 10 digits.
  std::array<std::uint8_t, 5> bytes{0x00, 0x0f, 0xa0, 0xff, 0x5c};
  EXPECT_EQ(hex_encode(bytes), "000fa0ff5c");
  EXPECT_EQ(hex_encode({}), "");
}

TEST(GatewayToken, SixtyFourHexCharactersNewEveryTime) {
  auto first = make_gateway_token();
  auto second = make_gateway_token();
  ASSERT_TRUE(first && second);
  EXPECT_TRUE(std::regex_match(*first, std::regex("[0-9a-f]{64}"))) << *first;
  EXPECT_NE(*first, *second);
}

TEST(FillRandom, FillsLargeBuffers) {
  // About one random byte in 256 is zero, so some 99,600 nonzero ones are expected, well above the
  // bound.
  std::vector<std::uint8_t> bytes(100000, 0);
  ASSERT_TRUE(platform::fill_random(bytes));
  // 100,000 zero bytes from a working generator is out of the question.
  EXPECT_GT(std::count_if(bytes.begin(), bytes.end(), [](auto b) { return b != 0; }), 90000);
}

}  // namespace
}  // namespace trevani
