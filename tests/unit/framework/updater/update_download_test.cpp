// The package download over the real HTTP client, and one install at a time.

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "framework/updater/folder_swap.h"
#include "framework/updater/updater.h"
#include "support/http_server.h"
#include "unit/framework/updater/updater_fixtures.h"

namespace trevani::fw {
namespace {

using namespace std::chrono_literals;
using test::manifest_url;
using test::package_url;
using test::ScriptedAnswer;
using test::TestHttpServer;

class UpdateDownloadTest : public test::ReleaseFixture {
 protected:
  // Asks for updates as an installed 2.0.0. A builder that fails is reported as the check's own
  // error, so callers handle a single result.
  Result<std::optional<Update>> check(HttpSend send) {
    UpdaterBuilder builder(settings(), *Semver::parse("2.0.0"));
    builder.timeout(15s).install_target(InstallTarget{app(), "trevani"}).http(std::move(send));
    auto updater = builder.build();
    if (!updater) return fail(updater.error());
    return updater->check();
  }
  // For tests that need an update to exist. A failed check is recorded and an empty Update
  // returned, since a helper with a return value cannot use ASSERT. The same sender later carries
  // the package download.
  Update offered(HttpSend send) {
    auto update = check(std::move(send));
    EXPECT_TRUE(update.ok() && *update) << (update.ok() ? "no update" : update.error());
    return update.ok() && *update ? **update : Update{};
  }
  std::string package_file() const { return download_folder(app()) + "/package.tar.gz"; }
};

// The release addresses answered by the real client from a local plain-HTTP
// server; on_sent sees each request's outcome before the updater does.
HttpSend over(const TestHttpServer& server, std::function<void()> on_sent = nullptr) {
  // The server is captured by reference, so it must outlive the sender and any Update that holds
  // it.
  return [&server, on_sent](const net::HttpRequest& request) {
    auto local = request;
    // The local server speaks plain HTTP, which the client would otherwise refuse.
    local.https_only = false;
    // Anything but the package address is treated as the manifest.
    local.url = server.url(request.url == package_url ? "/package" : "/manifest");
    auto response = net::http_send(local);
    if (on_sent) on_sent();
    return response;
  };
}

TEST_F(UpdateDownloadTest, ARefusedDownloadReportsNoProgressAndStoresNothing) {
  // At 4096 bytes a chunk this page arrives in about 49 pieces, enough to show up if an error body
  // were passed on as progress.
  std::string error_page(200'000, 'x');
  auto manifest = service_.answers[manifest_url].body;
  TestHttpServer server([&](const test::SeenRequest& seen) {
    if (seen.target == "/manifest") return ScriptedAnswer{.body = manifest};
    return ScriptedAnswer{.status = 404, .body = error_page, .chunk_size = 4096};
  });
  std::optional<std::uintmax_t> stored;
  auto update = offered(over(server, [&] {
    // The error code keeps file_size from throwing while there is no file, as during the manifest
    // request; `stored` then stays empty.
    std::error_code missing;
    auto size = std::filesystem::file_size(package_file(), missing);
    if (!missing) stored = size;
  }));
  int chunks = 0;
  bool finished = false;
  auto status = update.download_and_install([&](std::size_t, auto) { ++chunks; },
                                            [&] { finished = true; });
  EXPECT_EQ(status.error(), "the package download answered with HTTP status 404");
  EXPECT_EQ(chunks, 0);
  EXPECT_FALSE(finished);
  // Seen right after the 404 arrived and before any cleanup: the file existed and held nothing. An
  // empty optional would fail here.
  EXPECT_EQ(stored, 0u);
  EXPECT_EQ(test::folder_listing(app()), old_listing_);
  EXPECT_FALSE(std::filesystem::exists(download_folder(app())));
}

TEST_F(UpdateDownloadTest, ARefusedCheckIsItsStatusWhateverTheBodySize) {
  // The body is 2 MiB, so a complaint about its size could come first; the status must be what
  // gets reported.
  TestHttpServer server(ScriptedAnswer{.status = 503, .body = std::string(2u << 20, 'x')});
  auto found = check(over(server));
  ASSERT_FALSE(found.ok());
  EXPECT_EQ(found.error(), "the update service answered with HTTP status 503");
}

TEST_F(UpdateDownloadTest, OneInstallAtATime) {
  // The first download stops at its first request until let go.
  std::mutex lock;
  // Both flags are guarded by `lock` and share one condition variable, so each wait checks its own
  // flag.
  std::condition_variable changed;
  bool started = false, let_go = false;
  auto fake = service_.sender();
  auto held = [&](const net::HttpRequest& request) {
    // Only the download is held. Holding the manifest too would stall the check below, which runs
    // on this thread.
    if (request.url == package_url) {
      std::unique_lock guard(lock);
      started = true;
      changed.notify_all();
      // The time limit lets the download go on even if the test never releases it.
      changed.wait_for(guard, 20s, [&] { return let_go; });
    }
    return fake(request);
  };
  auto update = offered(held);
  Status first;
  std::thread installer([&] { first = update.download_and_install(nullptr, nullptr); });
  {
    std::unique_lock guard(lock);
    // Once `started` is set the first install is surely under way, so the second call meets it and
    // does not race it.
    ASSERT_TRUE(changed.wait_for(guard, 30s, [&] { return started; }));
  }
  bool second_finished = false;
  auto second = update.download_and_install(nullptr, [&] { second_finished = true; });
  // Read while the first install is still held: the refused call must not remove the other's file.
  bool first_file_kept = std::filesystem::exists(package_file());
  {
    std::lock_guard guard(lock);
    let_go = true;
  }
  changed.notify_all();
  // `first` and the request list are written on the other thread without the lock, so they may be
  // read only after the join.
  installer.join();

  EXPECT_EQ(second.error(), "another update is being installed");
  EXPECT_FALSE(second_finished);
  EXPECT_TRUE(first_file_kept);
  ASSERT_TRUE(first.ok()) << first.error();
  EXPECT_EQ(test::read_file(app() + "/MARKER"), "new build");
  // Counted before the third install adds its own request; the refused one sent nothing.
  EXPECT_EQ(service_.requests.size(), 2u);  // the manifest and one download
  // Once the first has ended, the next may run.
  auto again = update.download_and_install(nullptr, nullptr);
  // `let_go` is still true, so the sender passes this download straight through.
  EXPECT_TRUE(again.ok()) << again.error();
}

}  // namespace
}  // namespace trevani::fw
