/*
 * Checks strict port parsing, trimming and splitting at Unicode whitespace, and the repair of bad
 * UTF-8.
 */
#include "base/text.h"

#include <gtest/gtest.h>

namespace trevani {
namespace {

// One leading plus and leading zeros are accepted, while spaces, a minus or a second plus are not;
// 65536 is one past the 16-bit range.
TEST(ParseDecimal, FollowsTheStrictRules) {
  struct Case {
    const char* text;
    std::optional<std::uint16_t> port;
  } cases[] = {
      {"+9000", 9000}, {" 9000", std::nullopt}, {"9000 ", std::nullopt}, {"-1", std::nullopt},
      {"65536", std::nullopt}, {"abc", std::nullopt}, {"0", 0}, {"", std::nullopt},
      {"+", std::nullopt}, {"++1", std::nullopt}, {"65535", 65535}, {"007", 7},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_u16(c.text), c.port) << c.text;
}

TEST(UnicodeWhitespace, TrimsAndSplitsBeyondAscii) {
  EXPECT_EQ(trim_unicode_whitespace("\u3000\t a b \u00a0\n"), "a b");
  EXPECT_EQ(trim_unicode_whitespace(" \u2003 "), "");
  auto pieces = split_unicode_whitespace("123\n123\u20280 \xff 9");
  ASSERT_EQ(pieces.size(), 5u);
  EXPECT_EQ(pieces[2], "0");
  EXPECT_EQ(pieces[3], "\xff");
}

TEST(Utf8Lossy, ReplacesEachBadSequence) {
  EXPECT_EQ(utf8_lossy("a\xffz"), "a\uFFFDz");
  EXPECT_EQ(utf8_lossy("\xe6\x96"), "\uFFFD");  // cut short: one replacement
  EXPECT_EQ(utf8_lossy("澄屿"), "澄屿");
  EXPECT_FALSE(is_valid_utf8("\xed\xa0\x80"));  // a surrogate
}

}  // namespace
}  // namespace trevani
