/*
 * Runs glob_match over a table of patterns, texts and verdicts, then over a long text that is
 * costly for a matcher which backtracks at each star. The table fixes that a pattern covers the
 * whole text, that case counts and that a star may stand for nothing.
 */
#include "framework/acl/glob.h"

#include <gtest/gtest.h>

namespace trevani::fw {
namespace {

TEST(Glob, MatchesStarsAndLiterals) {
  struct Case {
    const char* pattern;
    const char* text;
    bool match;
  };
  const Case cases[] = {
      {"main", "main", true},
      {"main", "main2", false},
      {"main", "mai", false},
      {"main", "Main", false},
      {"main", "", false},
      {"*", "", true},
      {"*", "anything at all", true},
      {"", "", true},
      {"", "x", false},
      {"https://*", "https://example.com/a?b#c", true},
      {"https://*", "https://", true},
      {"https://*", "http://example.com/", false},
      {"https://*", " https://example.com/", false},
      {"mailto:*", "mailto:someone@example.com", true},
      {"win-*-end", "win--end", true},
      {"win-*-end", "win-a-b-end", true},
      {"win-*-end", "win-a-b-en", false},
      {"a*b*c", "axxbyyc", true},
      {"a*b*c", "axxbyy", false},
      {"**", "x", true},
      {"?", "x", false},  // only the star is special
      {"?", "?", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(glob_match(c.pattern, c.text), c.match) << c.pattern << " ~ " << c.text;
}

TEST(Glob, ManyStarsOnLongTextStayFast) {
  // The text holds no b, so the first pattern fails whatever its eight stars take. No time is
  // measured: a slow matcher shows as a test that does not end.
  std::string text(20000, 'a');
  EXPECT_FALSE(glob_match("*a*a*a*a*a*a*a*b", text));
  EXPECT_TRUE(glob_match("*a*a*a*a*a*a*a*", text));
}

}  // namespace
}  // namespace trevani::fw
