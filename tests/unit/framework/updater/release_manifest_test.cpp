/*
 * Feeds JSON texts to parse_release_manifest and version strings to is_newer_version, then checks
 * the parsed fields, the exact error texts and the verdicts. The tests share one builder of
 * manifest text, so a case varies just the version, the Linux package address or the optional
 * members.
 */
#include "framework/updater/release_manifest.h"

#include <gtest/gtest.h>

namespace trevani::fw {
namespace {

// The arguments go into the JSON without escaping, and `extra` must end in a comma because
// "platforms" follows it directly. The Windows entry is on plain http on purpose: parsing still
// succeeds, so only the address for the running platform is judged.
std::string manifest(const std::string& version, const std::string& url,
                     const std::string& extra = R"("notes":"  Fixes\n","pub_date":"2026-01-02T03:04:05Z",)") {
  return R"({"version":")" + version + R"(",)" + extra +
         R"("platforms":{"windows-x86_64":{"url":"http://elsewhere/x.exe","signature":"c2ln"},)"
         R"("linux-x86_64":{"url":")" + url + R"(","signature":"c2ln"}}})";
}

TEST(ReleaseManifest, ReadsThisPlatformsPackage) {
  auto parsed = parse_release_manifest(manifest("2.1.0", "https://u.test/p/trevani-2.1.0.tar.gz"));
  ASSERT_TRUE(parsed.ok()) << parsed.error();
  EXPECT_EQ(parsed->version, "2.1.0");
  // The raw string holds a backslash and an n, which JSON decoding turns into one newline. The
  // leading spaces must survive, so notes are not trimmed.
  EXPECT_EQ(parsed->notes, "  Fixes\n");
  EXPECT_EQ(parsed->pub_date, "2026-01-02T03:04:05Z");
  EXPECT_EQ(parsed->package_url, "https://u.test/p/trevani-2.1.0.tar.gz");
  EXPECT_EQ(parsed->signature, "c2ln");

  auto bare = parse_release_manifest(manifest("2.1.0", "https://u.test/p", R"("notes":null,)"));
  ASSERT_TRUE(bare.ok()) << bare.error();
  // A null counts as absent, while a number such as 5 is refused in the next test.
  EXPECT_EQ(bare->notes, std::nullopt);
}

TEST(ReleaseManifest, RefusesMalformedOnesClearly) {
  struct Case {
    std::string body;
    std::string error;
  } cases[] = {
      {"{", "the release manifest is not valid JSON"},
      {"[1]", "the release manifest is malformed: not a JSON object"},
      {manifest("2.1.0", "http://u.test/p.tar.gz"),
       "the release manifest names a package that is not on https: http://u.test/p.tar.gz"},
      {manifest("2.1.0", "not an address"),
       "the release manifest names a package at an invalid address: not an address"},
      {R"({"version":"2.1.0","platforms":{}})", "the release manifest has no package for linux-x86_64"},
      {R"({"version":2,"platforms":{}})",
       "the release manifest is malformed: `version` is missing or not a string"},
      {R"({"version":"2.1.0"})",
       "the release manifest is malformed: `platforms` is missing or not an object"},
      {manifest("2.1.0", "https://u.test/p", R"("notes":5,)"),
       "the release manifest is malformed: `notes` is not a string"},
      {R"({"version":"2.1.0","platforms":{"linux-x86_64":{"url":"https://u.test/p"}}})",
       "the release manifest is malformed: platforms.linux-x86_64.`signature` is missing or not a string"},
  };
  for (const auto& c : cases) {
    auto parsed = parse_release_manifest(c.body);
    ASSERT_FALSE(parsed.ok()) << c.body;
    EXPECT_EQ(parsed.error(), c.error);
  }
}

// Versions compare by number, not as text: 10.0.0 beats 2.0.0 although "1" sorts before "2". Build
// metadata does not count, and a pre-release ranks below its release, so 2.0.0-rc.1 is older than
// 2.0.0 while 2.0.1-beta is newer.
TEST(ReleaseManifest, OnlyANewerVersionCounts) {
  auto current = *Semver::parse("2.0.0");
  struct Case {
    const char* announced;
    bool newer;
  } cases[] = {
      {"2.1.0", true},    {"v2.1.0", true},        {"2.0.1", true},  {"10.0.0", true},
      {"2.0.0", false},   {"v2.0.0", false},       {"1.9.9", false}, {"2.0.0+build.7", false},
      {"2.0.0-rc.1", false}, {"2.0.1-beta", true},
  };
  for (const auto& c : cases) {
    auto newer = is_newer_version(c.announced, current);
    ASSERT_TRUE(newer.ok()) << c.announced;
    EXPECT_EQ(*newer, c.newer) << c.announced;
  }
  // An unreadable version is an error, not a quiet "not newer". One leading v is accepted, two are
  // not, and a trailing space is not trimmed.
  for (const char* bad : {"", "2.1", "vv2.1.0", "latest", "2.1.0 "})
    EXPECT_FALSE(is_newer_version(bad, current).ok()) << bad;
}

}  // namespace
}  // namespace trevani::fw
