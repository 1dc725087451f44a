/*
 * Checks how a version is read out of a signature's comment, and how check_signed_version compares
 * it with the announced one. The second step decides whether a signature fits the release on
 * offer; a missing version is fatal only when the caller requires one.
 */
#include "framework/updater/signed_version.h"

#include <gtest/gtest.h>

namespace trevani::fw {
namespace {

// Fields are split at tabs alone and the first match wins. The prefix is case-sensitive and must
// open the field, so a leading space hides it.
TEST(SignedVersion, IsTheFirstTabFieldThatBeginsWithVersion) {
  struct Case {
    const char* comment;
    std::optional<std::string> version;
  } cases[] = {
      {"version:2.1.0", "2.1.0"},
      {"timestamp:1700000000\tfile:x.tar.gz\tversion:2.1.0", "2.1.0"},
      {"version:2.1.0\tversion:9.9.9", "2.1.0"},
      {"version:", ""},
      {"timestamp:1700000000 version:2.1.0", std::nullopt},  // a space does not split fields
      {"Version:2.1.0", std::nullopt},
      {" version:2.1.0", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(signed_version(c.comment), c.version) << c.comment;
}

// Semantic versions match whatever their leading v, but build metadata counts here: +b1 and +b2
// differ, although is_newer_version ignores it. Texts that are not semantic versions must be
// equal, so "vnightly" is not "nightly".
TEST(SignedVersion, MatchesTheAnnouncedVersion) {
  struct Case {
    const char* comment;
    const char* announced;
    bool required;
    bool ok;
  } cases[] = {
      {"version:2.1.0", "2.1.0", true, true},
      {"version:v2.1.0", "2.1.0", true, true},
      {"version:2.1.0", "v2.1.0", true, true},
      {"version:vv2.1.0", "2.1.0", true, true},
      {"version:2.1.1", "2.1.0", true, false},
      {"version:2.1.1", "2.1.0", false, false},  // a stated version that differs always counts
      {"timestamp:1", "2.1.0", true, false},
      {"timestamp:1", "2.1.0", false, true},
      {"version:2.1.0+b1", "2.1.0+b2", true, false},
      {"version:2.1.0-rc.1", "2.1.0", true, false},
      {"version:nightly", "nightly", true, true},  // not semantic versions: the texts decide
      {"version:vnightly", "nightly", true, false},
      {"version:2.1", "2.1.0", true, false},
  };
  for (const auto& c : cases) {
    auto status = check_signed_version(c.comment, c.announced, c.required);
    EXPECT_EQ(status.ok(), c.ok) << c.comment << " / " << c.announced << " " << c.required;
  }
  EXPECT_EQ(check_signed_version("version:2.0.9", "2.1.0", true).error(),
            "the signature is for version 2.0.9, not 2.1.0");
  EXPECT_EQ(check_signed_version("file:x", "2.1.0", true).error(),
            "the signature does not state the version it is for");
}

}  // namespace
}  // namespace trevani::fw
