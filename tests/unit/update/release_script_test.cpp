// scripts/release.sh makes what the updater takes: a signed package and its manifest.

#include <sys/stat.h>

#include <functional>
#include <sstream>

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

// Runs the script on dir/app as version 2.1.0 and lets it write to dir/out. ok() tells only that
// the process ran; a script that refuses still gives ok() with a nonzero exit code, so callers
// check succeeded() themselves.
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

// "mode owner/group name" for each entry of a .tar.gz, as tar lists them.
std::string packed_modes(const std::string& package) {
  // Numeric ids keep the listing independent of the user and group names on the machine.
  auto listed = test::run_tool("tar", {"--numeric-owner", "-tvzf", package});
  std::istringstream lines(listed.out);
  std::string out, line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string mode, owner, size, date, time, name;
    // Fields are split at white space, so a name with a space would be cut after its first word.
    // Size, date and time are read only to get past them.
    fields >> mode >> owner >> size >> date >> time >> name;
    out += mode + " " + owner + " " + name + "\n";
  }
  return out;
}

TEST(ReleaseScript, MakesASignedPackageAndItsManifest) {
  TempDir dir;
  auto keys = test::make_minisign_keys(dir, "release");
  test::make_app_folder(dir / "app", "2.1.0");
  // Quotes, a line break and non-ASCII text must come through the script's JSON unchanged.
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
  // The manifest holds the minisign text in base64, so it is decoded first, then parsed, then
  // checked against the package with the key in the form the updater's settings use.
  auto text = fw::decode_base64(manifest->signature);
  ASSERT_TRUE(text.has_value());
  auto signature = fw::parse_minisign_signature(*text);
  ASSERT_TRUE(signature.ok()) << signature.error();
  // The updater compares this version with the manifest's and refuses a package whose signature
  // names another one.
  EXPECT_EQ(signature->trusted_comment, "version:2.1.0");
  auto verified = fw::verify_minisign_file(*key, *signature, dir / ("out/" + name));
  EXPECT_TRUE(verified.ok()) << verified.error();
  test::run_tool("minisign", {"-V", "-q", "-p", keys.public_file, "-m", dir / ("out/" + name)});

  auto unpacked = fw::unpack_package(dir / ("out/" + name), dir / "unpacked", {});
  ASSERT_TRUE(unpacked.ok()) << unpacked.error();
  // Equal listings also show that the files lie at the top of the package, with no folder around
  // them.
  EXPECT_EQ(test::folder_listing(dir / "unpacked"), test::folder_listing(dir / "app"));
}

TEST(ReleaseScript, PacksTheModesAnInstallMakes) {
  TempDir dir;
  auto keys = test::make_minisign_keys(dir, "release");
  test::make_app_folder(dir / "app", "2.1.0");
  // Modes are opened up for everybody first, so the tighter ones expected below have to come from
  // the script and not from the umask. The iterator does not visit the app folder itself, which is
  // why that gets its own chmod after the loop.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir / "app")) {
    bool executable = entry.is_directory() || entry.path().filename() == "trevani";
    ::chmod(entry.path().c_str(), executable ? 0777 : 0666);
  }
  ::chmod((dir / "app").c_str(), 0777);
  auto done = release(dir, keys, {});
  ASSERT_TRUE(done.succeeded()) << done.err;
  // The comparison fixes the order too: names sort by byte value, so VERSION stands before
  // gateway.
  EXPECT_EQ(packed_modes(dir / "out/trevani-2.1.0-linux-x86_64.tar.gz"),
            "drwxr-xr-x 0/0 ./\n"
            "-rw-r--r-- 0/0 ./VERSION\n"
            "drwxr-xr-x 0/0 ./gateway/\n"
            "drwxr-xr-x 0/0 ./gateway/main/\n"
            "-rw-r--r-- 0/0 ./gateway/main/cli.js\n"
            "-rw-r--r-- 0/0 ./installed-files.txt\n"
            "-rwxr-xr-x 0/0 ./trevani\n");
}

TEST(ReleaseScript, RefusesAFolderTheUpdaterCouldNotReplace) {
  TempDir dir;
  auto keys = test::make_minisign_keys(dir, "release");
  auto app = dir / "app";
  // make spoils a fresh app folder in one way; error is the message expected for it, without the
  // "release.sh: " in front and the line end.
  struct Case {
    const char* name;
    std::function<void()> make;
    std::string error;
  } cases[] = {
      {"no install list", [&] { std::filesystem::remove(app + "/installed-files.txt"); },
       app + " has no installed-files.txt: make the app folder with cmake --install"},
      {"unlisted entries",
       [&] {
         // Two strays, one of them hidden: the message has to name both, in sorted order.
         test::write_file(app + "/thesis.odt", "x");
         test::write_file(app + "/.hidden", "x");
       },
       app + " holds what its installed-files.txt does not name: .hidden thesis.odt"},
      {"debug information",
       [&] {
         test::write_file(dir / "main.c", "int main(void) { return 0; }\n");
         // The compiled program overwrites the trevani that make_app_folder put there, and -g
         // gives it the debug information.
         test::run_tool("cc", {"-g", "-o", app + "/trevani", dir / "main.c"});
       },
       app + "/trevani carries debug information: install it with cmake --install, which strips it"},
  };
  for (const auto& c : cases) {
    // Each case starts with a whole app folder and no output, so damage from the case before
    // cannot cause the error and an old out folder cannot upset the last check.
    std::filesystem::remove_all(app);
    std::filesystem::remove_all(dir / "out");
    test::make_app_folder(app, "2.1.0");
    c.make();
    platform::Command command{"bash",
                              {std::string(TEST_SOURCE_DIR) + "/scripts/release.sh", app, "2.1.0",
                               keys.secret_file, "https://updates.test/", dir / "out"},
                              std::nullopt, {}, std::nullopt};
    auto done = platform::run_captured(command);
    ASSERT_TRUE(done.ok()) << c.name;
    EXPECT_EQ(done->exit_code, 1) << c.name;
    EXPECT_EQ(done->err, "release.sh: " + c.error + "\n") << c.name;
    // A refusal comes before the output folder is made, so nothing half finished is left behind.
    EXPECT_FALSE(std::filesystem::exists(dir / "out")) << c.name;
  }
  // The same program without its debug information is packed.
  test::run_tool("strip", {app + "/trevani"});
  // This relies on the debug case being the last row: its program is still in the folder, now
  // stripped, so the debug information alone was the reason for the refusal.
  auto done = release(dir, keys, {});
  EXPECT_TRUE(done.succeeded()) << done.err;
}

TEST(ReleaseScript, LeavesNotesOutWithoutReleaseNotes) {
  TempDir dir;
  auto keys = test::make_minisign_keys(dir, "release");
  test::make_app_folder(dir / "app", "2.1.0");
  // Keeps a RELEASE_NOTES set in the environment of the test run from reaching the script.
  ScopedEnv no_notes("RELEASE_NOTES", std::nullopt);
  auto done = release(dir, keys, {});
  ASSERT_TRUE(done.succeeded()) << done.err;
  // Read as plain JSON, to tell a member that is missing from one that is empty.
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
  // The second refusal needs the address put right as well, or the script would stop at the https
  // check again.
  std::filesystem::remove(dir / "app/trevani");
  // The script's path is args[0], so index 4 is the URL base, after the app folder, the version
  // and the key file.
  http.args[4] = "https://updates.test/";
  done = platform::run_captured(http);
  ASSERT_TRUE(done.ok());
  EXPECT_EQ(done->err, "release.sh: " + (dir / "app") + " has no executable trevani at its top\n");
}

}  // namespace
}  // namespace trevani
