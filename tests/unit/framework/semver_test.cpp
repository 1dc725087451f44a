/*
 * Checks how Semver parses, orders and keeps version texts, above all with numbers too long for a
 * 64-bit integer. The compare helper parses two texts and orders them for the table test; the
 * remaining tests call parse directly to see what it keeps and what it refuses.
 */
#include "framework/semver.h"

#include <gtest/gtest.h>

namespace trevani::fw {
namespace {

std::strong_ordering compare(const char* a, const char* b) {
  auto x = Semver::parse(a), y = Semver::parse(b);
  EXPECT_TRUE(x) << a;
  EXPECT_TRUE(y) << b;
  // The fallback avoids dereferencing an empty optional; a failed parse has already failed the
  // test through EXPECT_TRUE.
  return x && y ? *x <=> *y : std::strong_ordering::equal;
}

TEST(Semver, NumbersOfAnyLengthCompareByValue) {
  struct Case {
    const char* a;
    const char* b;
    std::strong_ordering order;
  };
  // 18446744073709551616 is 2^64, which an unsigned 64-bit number cannot hold: wrapped, it would
  // become 0 and rank below 18446744073709551615 instead of above it.
  const Case cases[] = {
      {"2.1.0-99999999999999999999999", "2.1.0-0", std::strong_ordering::greater},
      {"2.1.0-99999999999999999999999", "2.1.0-99999999999999999999998",
       std::strong_ordering::greater},
      {"2.1.0-18446744073709551616", "2.1.0-18446744073709551615", std::strong_ordering::greater},
      {"2.1.0-18446744073709551616", "2.1.0-18446744073709551616", std::strong_ordering::equal},
      {"2.1.0-rc.10", "2.1.0-rc.9", std::strong_ordering::greater},
      {"2.1.0-rc.100000000000000000000", "2.1.0-rc.99999999999999999999",
       std::strong_ordering::greater},
      {"2.1.0-99999999999999999999999", "2.1.0-alpha", std::strong_ordering::less},
      {"2.1.0-99999999999999999999999", "2.1.0", std::strong_ordering::less},
      {"99999999999999999999999.0.0", "2.0.0", std::strong_ordering::greater},
      {"1.99999999999999999999999.0", "1.99999999999999999999998.7", std::strong_ordering::greater},
      {"1.0.18446744073709551616", "1.0.18446744073709551615", std::strong_ordering::greater},
      {"10.0.0", "9.0.0", std::strong_ordering::greater},
      {"1.0.0-alpha", "1.0.0-alpha.1", std::strong_ordering::less},
      {"1.0.0-alpha.beta", "1.0.0-beta", std::strong_ordering::less},
      {"1.0.0+build.5", "1.0.0+build.6", std::strong_ordering::equal},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(compare(c.a, c.b), c.order) << c.a << " vs " << c.b;
    // Swapped operands must mirror the result: 0 <=> less is greater, 0 <=> greater is less, and
    // equal stays equal.
    EXPECT_EQ(compare(c.b, c.a), 0 <=> c.order) << c.b << " vs " << c.a;
  }
}

TEST(Semver, LongNumbersKeepTheirText) {
  const char* text = "123456789012345678901234567890.0.1-99999999999999999999999.x+b";
  // ASSERT ends the test on a failed parse, because the next line dereferences the result.
  ASSERT_TRUE(Semver::parse(text));
  EXPECT_EQ(Semver::parse(text)->text(), text);
}

TEST(Semver, RefusesLeadingZerosAndMalformedText) {
  for (const char* bad : {"01.0.0", "1.00.0", "1.0.00", "1.0.0-01", "1.0", "1.0.0.0", "", "a.b.c",
                          "1.0.0-", "1.0.0+", "1.0.0-a..b", "-1.0.0"})
    EXPECT_FALSE(Semver::parse(bad)) << bad;
}

}  // namespace
}  // namespace trevani::fw
