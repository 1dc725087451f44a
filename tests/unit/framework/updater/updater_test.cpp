/*
 * Drives the updater from its settings through the check to the replaced app folder, with a fake
 * service in place of the network but real minisign signatures and tar packages on disk. Settings,
 * limits and transport go into a builder, check() yields an optional update, and
 * download_and_install() then works on the app folder. The tests steer this through the fixture's
 * answers and limits_, and judge it by the returned error text, the logged requests and a listing
 * of the folder. Limits have to be set before check(), which hands them to the builder.
 */
#include "framework/updater/updater.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include "framework/updater/folder_swap.h"
#include "unit/framework/updater/updater_fixtures.h"

namespace trevani::fw {
namespace {

using test::FakeAnswer;
using test::manifest_url;
using test::package_url;

class UpdaterTest : public test::ReleaseFixture {
 protected:
  // The running version 2.0.0 matches the app folder that SetUp makes, so the served 2.1.0 counts
  // as newer. The timeout and the CA file are values the tests look for again in the logged
  // requests. The sender keeps a pointer to service_, so nothing built here may outlive the
  // fixture.
  UpdaterBuilder builder(Json with_settings) {
    UpdaterBuilder b(std::move(with_settings), *Semver::parse("2.0.0"));
    b.timeout(std::chrono::seconds(15))
        .ca_file("/etc/test-ca.pem")
        .install_target(InstallTarget{app(), "trevani"})
        .http(service_.sender());
    return b;
  }
  // Each call builds a new updater from the present limits_, and a build error comes back as the
  // check's error. The updater is a local that is gone when this returns, so the Update has to be
  // usable without it.
  Result<std::optional<Update>> check() {
    auto updater = builder(settings()).limits(limits_).build();
    if (!updater) return fail(updater.error());
    return updater->check();
  }
  // For tests that need an update to go on. Without one the test is marked failed and an empty
  // Update is returned, which avoids dereferencing an empty optional. The outer `*` opens the
  // Result, the inner one the optional.
  Update offered() {
    auto update = check();
    EXPECT_TRUE(update.ok() && *update) << (update.ok() ? "no update" : update.error());
    return update.ok() && *update ? **update : Update{};
  }

  PackageLimits limits_;
};

TEST_F(UpdaterTest, ChecksTheExpandedEndpointOverVerifiedHttps) {
  auto update = offered();
  EXPECT_EQ(update.version, "2.1.0");
  EXPECT_EQ(update.current_version, "2.0.0");
  EXPECT_EQ(update.notes, "Fixes");
  EXPECT_EQ(update.download_url, package_url);
  // Fatal, because the next line takes the first element. Exactly one request also shows that a
  // check does not fetch the package.
  ASSERT_EQ(service_.requests.size(), 1u);
  const auto& request = service_.requests[0];
  EXPECT_EQ(request.method, "GET");
  EXPECT_EQ(request.url, manifest_url);
  EXPECT_EQ(request.total_timeout, std::chrono::milliseconds(15000));
  EXPECT_TRUE(request.https_only);
  EXPECT_EQ(request.ca_file, "/etc/test-ca.pem");
}

// "No update" is a success with an empty optional, not an error, so each case needs both
// assertions. For the 204 and empty answers the fake never calls on_chunk, while the blank one
// delivers two bytes of white space. The last two offer a version equal to and below 2.0.0.
TEST_F(UpdaterTest, NoUpdateForNoContentOrNoNewerRelease) {
  struct Case {
    const char* name;
    FakeAnswer answer;
  } cases[] = {
      {"204", {204L, "", std::nullopt}},
      {"empty", {200L, "", 0}},
      {"blank", {200L, " \n", std::nullopt}},
      {"same", {200L, R"({"version":"2.0.0","platforms":{"linux-x86_64":{"url":"https://u.test/p","signature":"x"}}})"}},
      {"older", {200L, R"({"version":"v1.9.0","platforms":{"linux-x86_64":{"url":"https://u.test/p","signature":"x"}}})"}},
  };
  for (const auto& c : cases) {
    service_.answers[manifest_url] = c.answer;
    auto update = check();
    ASSERT_TRUE(update.ok()) << c.name << ": " << update.error();
    EXPECT_FALSE(*update) << c.name;
  }
}

TEST_F(UpdaterTest, CheckFailuresAreClearErrors) {
  // Small enough for short bodies to break it. The announced case has a body of two bytes, so only
  // its stated length of 5000 can be refused. The unannounced one arrives in pieces of 300 and
  // passes the limit with the fourth, at 1200 bytes.
  limits_.max_manifest_bytes = 1000;
  struct Case {
    const char* name;
    FakeAnswer answer;
    std::string error;
  } cases[] = {
      {"status", {500L, "oops"}, "the update service answered with HTTP status 500"},
      {"transport", {fail("Operation timed out after 15000 milliseconds")},
       "Operation timed out after 15000 milliseconds"},
      {"malformed", {200L, "{nope"}, "the release manifest is not valid JSON"},
      {"huge, announced", {200L, "{}", 5000}, "the release manifest is larger than 1000 bytes"},
      {"huge, unannounced", {200L, std::string(1500, ' '), std::nullopt, 300},
       "the release manifest is larger than 1000 bytes"},
      {"package on http",
       {200L, R"({"version":"2.1.0","platforms":{"linux-x86_64":{"url":"http://u.test/p","signature":"x"}}})"},
       "the release manifest names a package that is not on https: http://u.test/p"},
  };
  for (const auto& c : cases) {
    service_.answers[manifest_url] = c.answer;
    auto update = check();
    ASSERT_FALSE(update.ok()) << c.name;
    // The whole text is compared. A transport failure must come through unchanged, and a size
    // refusal must give its own reason, not the "Callback aborted" that the fake returns when
    // on_chunk says stop.
    EXPECT_EQ(update.error(), c.error) << c.name;
  }
}

TEST_F(UpdaterTest, BuildRefusesBadSettings) {
  // Changes one key of otherwise valid settings, so the error can only stem from that key. A
  // discarded Json value stands for "remove the key", since null would be stored as a value.
  auto with = [&](const char* key, Json value) {
    auto s = settings();
    if (value.is_discarded()) s.erase(key);
    else s[key] = value;
    return s;
  };
  struct Case {
    Json settings;
    std::string error;
  } cases[] = {
      {Json(), "the updater plug-in has no settings"},
      {with("endpoints", Json(Json::value_t::discarded)), "the updater settings have no `endpoints`"},
      {with("endpoints", Json::array()), "the updater settings have no `endpoints`"},
      {with("endpoints", {"http://updates.test/latest.json"}),
       "the update endpoint must use https: http://updates.test/latest.json"},
      {with("endpoints", {5}), "the updater settings have an endpoint that is not a string"},
      {with("pubkey", Json(Json::value_t::discarded)), "the updater settings have no `pubkey`"},
      {with("pubkey", "bm90IGEga2V5"), "the update public key is not valid: its key line is not a minisign key"},
      {with("pubkey", ""), "the update public key is not valid: no key line"},
      {with("requireSignedVersion", "yes"), "the updater setting `requireSignedVersion` is not a boolean"},
  };
  for (const auto& c : cases) {
    auto built = builder(c.settings).build();
    ASSERT_FALSE(built.ok()) << c.settings.dump();
    EXPECT_EQ(built.error(), c.error);
  }
  // Unlike `endpoints` and `pubkey`, this setting may be left out; it is refused only when present
  // with a wrong type.
  EXPECT_TRUE(builder(with("requireSignedVersion", Json(Json::value_t::discarded))).build().ok());
}

TEST_F(UpdaterTest, DownloadsReportsProgressThenInstalls) {
  auto update = offered();
  std::vector<std::pair<std::size_t, std::optional<std::uint64_t>>> chunks;
  // Filled inside the finish callback, to catch the state of the app folder at that very moment.
  std::string listing_when_finished;
  auto status = update.download_and_install(
      [&](std::size_t length, std::optional<std::uint64_t> total) { chunks.emplace_back(length, total); },
      [&] { listing_when_finished = test::folder_listing(app()); });
  ASSERT_TRUE(status.ok()) << status.error();
  // One progress call per piece, with the division rounded up: 650 bytes would give (650 + 299) /
  // 300 = 3 calls, for 300, 300 and 50 bytes.
  ASSERT_EQ(chunks.size(), (package_.size() + 299) / 300);
  std::size_t sum = 0;
  for (auto [length, total] : chunks) {
    sum += length;
    EXPECT_EQ(total, package_.size());
  }
  EXPECT_EQ(sum, package_.size());
  EXPECT_EQ(listing_when_finished, old_listing_);  // nothing installed before the check
  EXPECT_EQ(test::read_file(app() + "/MARKER"), "new build");
  // The folder must equal the new build as a whole, so a file left over from 2.0.0 would fail here
  // too.
  EXPECT_EQ(test::folder_listing(app()), test::folder_listing(dir_ / "new"));
  EXPECT_FALSE(std::filesystem::exists(download_folder(app())));
  // The last request is the package download, which must carry the same timeout, https rule and CA
  // file as the check.
  const auto& download = service_.requests.back();
  EXPECT_EQ(download.url, package_url);
  EXPECT_EQ(download.total_timeout, std::chrono::milliseconds(15000));
  EXPECT_TRUE(download.https_only);
  EXPECT_EQ(download.ca_file, "/etc/test-ca.pem");
}

TEST_F(UpdaterTest, AVersionFieldWithALeadingVMatches) {
  // The version is the second of two tab-separated fields and has a "v" that the manifest's
  // version lacks. It is served before offered(), because the signature travels in the manifest.
  serve_release("2.1.0", sign("timestamp:1\tversion:v2.1.0"));
  auto status = offered().download_and_install(nullptr, nullptr);
  ASSERT_TRUE(status.ok()) << status.error();
  EXPECT_EQ(test::read_file(app() + "/MARKER"), "new build");
}

TEST_F(UpdaterTest, AnUnwritableInstallFolderFailsBeforeTheDownload) {
  // Root ignores permission bits, so it needs the immutable flag instead. Not every file system
  // supports that flag, hence the skip below.
  bool root = ::geteuid() == 0;
  auto locked = platform::run_captured({root ? "chattr" : "chmod", {root ? "+i" : "0555", app()},
                                        std::nullopt, {}, std::nullopt});
  if (!locked || !locked->succeeded()) GTEST_SKIP() << "cannot make a folder read-only here";
  auto update = offered();
  bool finished = false;
  auto status = update.download_and_install(nullptr, [&] { finished = true; });
  // Unlocked before any assertion, so that the temporary folder can be removed whatever the
  // outcome.
  test::run_tool(root ? "chattr" : "chmod", {root ? "-i" : "0755", app()});
  // Only the start is compared, as the text after the last colon varies with the cause.
  EXPECT_EQ(status.error().rfind("the install folder is not writable: " + app() + ": ", 0), 0u)
      << status.error();
  EXPECT_FALSE(finished);
  EXPECT_EQ(service_.requests.size(), 1u);  // the manifest only
  EXPECT_EQ(test::folder_listing(app()), old_listing_);
}

TEST_F(UpdaterTest, AFolderThatIsNotAnInstallFailsBeforeTheDownload) {
  struct Case {
    const char* name;
    std::function<void()> make;
    std::string error;
  } cases[] = {
      {"a user's file", [&] { test::write_file(app() + "/thesis.odt", "my thesis"); },
       "holds files that are not the app's, which an update would delete: thesis.odt"},
      {"a build folder", [&] { std::filesystem::remove(app() + "/installed-files.txt"); },
       "was not made by an install (it has no installed-files.txt), so an update would replace "
       "everything in it"},
  };
  for (const auto& c : cases) {
    // The case before left its change in the folder, so each one starts from a fresh install.
    std::filesystem::remove_all(app());
    test::make_app_folder(app(), "2.0.0");
    c.make();
    // Taken after make(), since old_listing_ lacks the case's change.
    auto before = test::folder_listing(app());
    // The log grows across cases; clearing it lets the count below stand for this case alone.
    service_.requests.clear();
    bool finished = false;
    auto status = offered().download_and_install(nullptr, [&] { finished = true; });
    EXPECT_EQ(status.error(), "the app folder " + app() + " " + c.error) << c.name;
    EXPECT_FALSE(finished) << c.name;
    EXPECT_EQ(service_.requests.size(), 1u) << c.name;  // the manifest only
    EXPECT_EQ(test::folder_listing(app()), before) << c.name;
    EXPECT_FALSE(std::filesystem::exists(download_folder(app()))) << c.name;
  }
}

TEST_F(UpdaterTest, RefusedDownloadsLeaveTheAppUntouched) {
  auto other = test::make_minisign_keys(dir_, "other");
  test::write_file(dir_ / "decoy", "something else");
  // Right key and right version, but over another file, so only the mismatch of the bytes can
  // cause the refusal.
  auto decoy_signature =
      test::base64_of(test::minisign_sign(keys_, dir_ / "decoy", "version:2.1.0"));
  // A case either brings its own signature or keeps a good one and bends the answer or the limits.
  // The truncated case announces ten bytes more than are sent while the transport ends normally,
  // so the shortfall shows only by comparing lengths.
  struct Case {
    const char* name;
    std::string signature;
    std::function<void()> tweak;
    std::string error;
  } cases[] = {
      {"signature of other bytes", decoy_signature, nullptr, "the package does not match its signature"},
      {"another key", sign("version:2.1.0", &other), nullptr, "signed with another key"},
      {"no version", sign("timestamp:1\tfile:package.tar.gz"), nullptr,
       "the signature does not state the version it is for"},
      {"other version", sign("version:2.0.5"), nullptr, "the signature is for version 2.0.5, not 2.1.0"},
      {"not base64", "%%%", nullptr, "the release's signature is not valid base64"},
      {"not a signature", test::base64_of("hello"), nullptr, "the signature is not valid: not a minisign signature file"},
      {"truncated", "", [&] { service_.answers[package_url].content_length = package_.size() + 10; },
       "the package download is incomplete"},
      {"status", "", [&] { service_.answers[package_url].status = 404L; },
       "the package download answered with HTTP status 404"},
      {"timeout", "", [&] { service_.answers[package_url].status = fail("Operation timed out after 15001 milliseconds"); },
       "Operation timed out after 15001 milliseconds"},
      {"too large", "", [&] { limits_.max_package_bytes = 100; },
       "the update package is larger than 100 bytes"},
      {"too large, unannounced", "", [&] {
         limits_.max_package_bytes = 100;
         // With no announced length, the limit can only be noticed from the bytes received.
         service_.answers[package_url].content_length.reset();
       }, "the update package is larger than 100 bytes"},
  };
  for (const auto& c : cases) {
    // The size cases lower the limit to 100, which would otherwise carry over to later cases.
    limits_ = {};
    serve_release("2.1.0", c.signature.empty() ? sign("version:2.1.0") : c.signature);
    // Has to follow serve_release(), which overwrites both answers, and precede offered(), which
    // passes the limits on.
    if (c.tweak) c.tweak();
    bool finished = false;
    auto status = offered().download_and_install(nullptr, [&] { finished = true; });
    ASSERT_FALSE(status.ok()) << c.name;
    EXPECT_NE(status.error().find(c.error), std::string::npos) << c.name << ": " << status.error();
    // No case rebuilds the app folder, so each refusal must leave it exactly as SetUp made it.
    EXPECT_EQ(test::folder_listing(app()), old_listing_) << c.name;
    EXPECT_FALSE(std::filesystem::exists(staged_folder(app()))) << c.name;
    EXPECT_FALSE(std::filesystem::exists(download_folder(app()))) << c.name;
  }
}

}  // namespace
}  // namespace trevani::fw
