// scripts/release.sh makes what the updater takes: a signed package and its manifest.

#include <gtest/gtest.h>

#include "base/json_text.h"
#include "framework/updater/base64.h"
#include "framework/updater/minisign.h"
#include "framework/updater/package_unpack.h"
#include "framework/updater/release_manifest.h"
#include "unit/framework/updater/updater_fixtures.h"
#include "support/scoped_env.h"

namespace trevani {
namespace {

using test::TempDir;

platform::Completed release(const TempDir& dir, const test::MinisignKeys& keys,
                            std::vector<std::pair<std::string, std::string>> env) {
  platform::Command command{"bash",
                            {std::string(TEST_SOURCE_DIR) + "/scripts/release.sh", dir / "app", "2.1.0",
                             keys.secret_file, "https://updates.test/files/", dir / "out"},
                            std::nullopt, std::move(env), std::nullopt};
  auto done = platform::run_captured(command);
  EXPECT_TRUE(done.ok());
  return done.ok() ? *done : platform::Completed{};
}

TEST(ReleaseScript, MakesASignedPackageAndItsManifest) {
  TempDir dir;
  auto keys = test::make_minisign_keys(dir, "release");
  test::make_app_folder(dir / "app", "2.1.0");
  auto done = release(dir, keys, {{"RELEASE_NOTES", "修复 \"引号\"\n第二行"}});
  ASSERT_TRUE(done.succeeded()) << done.err;

  std::string name = "trevani-2.1.0-linux-x86_64.tar.gz";
  auto manifest = fw::parse_release_manifest(test::read_file(dir / "out/latest.json"));
  ASSERT_TRUE(manifest.ok()) << manifest.error();
  EXPECT_EQ(manifest->version, "2.1.0");
  EXPECT_EQ(manifest->notes, "修复 \"引号\"\n第二行");
  EXPECT_TRUE(manifest->pub_date.has_value());
  EXPECT_EQ(manifest->package_url, "https://updates.test/files/" + name);

  auto key = fw::parse_public_key_setting(test::pubkey_setting(keys));
  ASSERT_TRUE(key.ok()) << key.error();
  auto text = fw::decode_base64(manifest->signature);
  ASSERT_TRUE(text.has_value());
  auto signature = fw::parse_minisign_signature(*text);
  ASSERT_TRUE(signature.ok()) << signature.error();
  EXPECT_EQ(signature->trusted_comment, "version:2.1.0");
  auto verified = fw::verify_minisign_file(*key, *signature, dir / ("out/" + name));
  EXPECT_TRUE(verified.ok()) << verified.error();
  test::run_tool("minisign", {"-V", "-q", "-p", keys.public_file, "-m", dir / ("out/" + name)});

  auto unpacked = fw::unpack_package(dir / ("out/" + name), dir / "unpacked", {});
  ASSERT_TRUE(unpacked.ok()) << unpacked.error();
  EXPECT_EQ(test::folder_listing(dir / "unpacked"), test::folder_listing(dir / "app"));
}

TEST(ReleaseScript, LeavesNotesOutWithoutReleaseNotes) {
  TempDir dir;
  auto keys = test::make_minisign_keys(dir, "release");
  test::make_app_folder(dir / "app", "2.1.0");
  ScopedEnv no_notes("RELEASE_NOTES", std::nullopt);
  auto done = release(dir, keys, {});
  ASSERT_TRUE(done.succeeded()) << done.err;
  auto json = Json::parse(test::read_file(dir / "out/latest.json"));
  EXPECT_FALSE(json.contains("notes"));
}

TEST(ReleaseScript, RefusesWhatTheUpdaterWouldRefuse) {
  TempDir dir;
  auto keys = test::make_minisign_keys(dir, "release");
  test::make_app_folder(dir / "app", "2.1.0");
  platform::Command http{"bash",
                         {std::string(TEST_SOURCE_DIR) + "/scripts/release.sh", dir / "app", "2.1.0",
                          keys.secret_file, "http://updates.test/", dir / "out"},
                         std::nullopt, {}, std::nullopt};
  auto done = platform::run_captured(http);
  ASSERT_TRUE(done.ok());
  EXPECT_EQ(done->exit_code, 1);
  EXPECT_EQ(done->err, "release.sh: URL_BASE must be an https address\n");
  std::filesystem::remove(dir / "app/trevani");
  http.args[4] = "https://updates.test/";
  done = platform::run_captured(http);
  ASSERT_TRUE(done.ok());
  EXPECT_EQ(done->err, "release.sh: " + (dir / "app") + " has no executable trevani at its top\n");
}

}  // namespace
}  // namespace trevani
