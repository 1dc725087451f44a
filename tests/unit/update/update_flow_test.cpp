/*
 * Checks the whole update check: asking the service, offering the release in a dialog, downloading
 * while the page shows progress, and reporting a failure. The fixture's service_ plays the server
 * and the fake backend records window calls, dialogs and the exit code. A test sets the service's
 * answers and the dialog answers first, then calls run(), which also drains the event loop, and
 * only then reads what was recorded. The progress text is tested on its own as well.
 */
#include "update/update_flow.h"

#include <gtest/gtest.h>

#include "support/fake_backend.h"
#include "unit/framework/updater/updater_fixtures.h"

namespace trevani {
namespace {

using testing::FakeBackend;

// The record a fake window keeps for one page state. The text is put in without escaping, so it
// must hold nothing that JSON would escape.
std::string state_eval(const std::string& text, bool done) {
  return std::string("eval window.trevaniUpdate && window.trevaniUpdate({\"done\":") +
         (done ? "true" : "false") + ",\"text\":\"" + text + "\"})";
}

TEST(DownloadProgress, FollowsTheSaturatingPercentageRule) {
  // The text shows downloaded * 100 / size, with the product held at UINT64_MAX. 999 of 1000 gives
  // 99900 / 1000 = 99; UINT64_MAX / 100 + 1 would overflow when multiplied, so with size 1000 it
  // shows UINT64_MAX / 1000. With no size, or a size of 0, there is nothing to divide by and the
  // number is left out.
  struct Case {
    std::uint64_t downloaded;
    std::optional<std::uint64_t> size;
    std::string text;
  } cases[] = {
      {300, 1000, "正在下载 30%"},
      {600, 1000, "正在下载 60%"},
      {1000, 1000, "正在下载 100%"},
      {999, 1000, "正在下载 99%"},  // the fraction is dropped
      {150, 100, "正在下载 150%"},  // not limited to 100
      {300, std::nullopt, "正在下载"},
      {300, 0, "正在下载"},
      {UINT64_MAX / 100 + 1, 1000, "正在下载 " + std::to_string(UINT64_MAX / 1000) + "%"},
      {UINT64_MAX, 1, "正在下载 " + std::to_string(UINT64_MAX) + "%"},
      {UINT64_MAX / 100, UINT64_MAX / 100, "正在下载 100%"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(download_progress_text(c.downloaded, c.size), c.text) << c.downloaded;
}

class UpdateFlowTest : public test::ReleaseFixture {
 protected:
  void SetUp() override {
    ReleaseFixture::SetUp();
    fake_ = &FakeBackend::install();
    fw::AppContext context;
    context.settings.product_name = "澄屿";
    context.settings.version = "2.0.0";
    context.settings.plugins["updater"] = settings();
    context.package.version = *fw::Semver::parse("2.0.0");
    app_.emplace(testing::make_fake_app(std::move(context)));
  }
  // Kept out of SetUp because one test needs an app without a main window.
  void open_main_window() {
    fw::WindowConfig config;
    config.label = "main";
    ASSERT_TRUE(app_->build_window(config).ok());
  }
  // Starts from the app's own updater settings, but installs into the fixture's folder and sends
  // requests to service_ instead of the network.
  fw::UpdaterBuilder builder() {
    auto b = fw::updater_builder(*app_);
    b.install_target(fw::InstallTarget{app(), "trevani"}).http(service_.sender());
    return b;
  }
  // Returns the status of the check. An update that fails after the user accepted it still gives
  // an ok status, since it has been reported already; its text is in stderr_.
  Status run() {
    ::testing::internal::CaptureStderr();
    auto status = run_update_check(*app_, builder());
    fake_->drain();  // the page states posted to the event loop
    stderr_ = ::testing::internal::GetCapturedStderr();
    return status;
  }
  // Usable only after open_main_window().
  std::vector<std::string> main_calls() { return fake_->window("main")->calls(); }

  // Points at the installed backend and does not own it.
  FakeBackend* fake_ = nullptr;
  std::optional<fw::AppHandle> app_;
  std::string stderr_;
};

TEST_F(UpdateFlowTest, NoNewerReleaseShowsNothing) {
  open_main_window();
  service_.answers[test::manifest_url] = {204L, ""};
  ASSERT_TRUE(run().ok());
  EXPECT_TRUE(fake_->dialogs().empty());
  EXPECT_TRUE(main_calls().empty());
  EXPECT_EQ(stderr_, "");
  // The request for the manifest carries a limit of 15 seconds.
  EXPECT_EQ(service_.requests.at(0).total_timeout, std::chrono::milliseconds(15000));
}

TEST_F(UpdateFlowTest, ACheckThatFailsReturnsItsErrorAndShowsNothing) {
  open_main_window();
  service_.answers[test::manifest_url] = {500L, ""};
  auto status = run();
  // run_update_check hands the error back and leaves the writing to its caller; update_task, in
  // the next test, is the one that prints it.
  EXPECT_EQ(status.error(), "the update service answered with HTTP status 500");
  EXPECT_TRUE(fake_->dialogs().empty());
  EXPECT_TRUE(main_calls().empty());
}

TEST_F(UpdateFlowTest, UpdateTaskWritesTheCheckErrorToStandardError) {
  // The configured service on a closed loopback port: the real client fails at once.
  fw::AppContext context;
  context.settings.plugins["updater"] = settings();
  context.settings.plugins["updater"]["endpoints"] = {"https://127.0.0.1:9/latest.json"};
  context.package.version = *fw::Semver::parse("2.0.0");
  auto app = testing::make_fake_app(std::move(context));
  ::testing::internal::CaptureStderr();
  update_task(app);
  auto err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.rfind("trevani: ", 0), 0u) << err;
  // The only line end is the last character, so the error takes exactly one line.
  EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
  EXPECT_TRUE(fake_->dialogs().empty());
}

TEST_F(UpdateFlowTest, DecliningChangesNothing) {
  open_main_window();
  // The notes start with an ideographic space (U+3000) between ordinary ones: it has to be trimmed
  // like the rest.
  serve_release("2.1.0", sign("version:2.1.0"), " \u3000 Fixes the menu.\n\n");
  // The cancel label and an empty answer both decline.
  for (const char* answer : {"稍后", ""}) {
    fake_->answer_dialogs({answer});
    ASSERT_TRUE(run().ok());
  }
  auto dialogs = fake_->dialogs();
  ASSERT_EQ(dialogs.size(), 2u);
  EXPECT_EQ(dialogs[0].title, "发现新版本 2.1.0");
  EXPECT_EQ(dialogs[0].text, "Fixes the menu.");
  EXPECT_EQ(dialogs[0].ok_label, "更新");
  EXPECT_EQ(dialogs[0].cancel_label, "稍后");
  EXPECT_EQ(dialogs[0].level, fw::MessageLevel::info);
  // The main window owns the dialog; with none open, as in the next test, there is no owner.
  ASSERT_TRUE(dialogs[0].owner.has_value());
  EXPECT_EQ(dialogs[0].owner->value, 42u);
  EXPECT_TRUE(main_calls().empty());
  EXPECT_EQ(service_.requests.size(), 2u);  // two checks, no download
  EXPECT_EQ(test::folder_listing(app()), old_listing_);
}

TEST_F(UpdateFlowTest, BlankNotesAndNoMainWindowGiveAnEmptyUnownedDialog) {
  serve_release("2.1.0", sign("version:2.1.0"), " \n\t\n");
  fake_->answer_dialogs({"稍后"});
  ASSERT_TRUE(run().ok());
  ASSERT_EQ(fake_->dialogs().size(), 1u);
  EXPECT_EQ(fake_->dialogs()[0].text, "");
  EXPECT_FALSE(fake_->dialogs()[0].owner.has_value());
}

TEST_F(UpdateFlowTest, AFailedUpdateIsShownInThePageAndADialog) {
  open_main_window();
  // The signature names 2.0.9 while the release is 2.1.0. This comes out only after the package
  // has been downloaded, so every progress state is seen before the failure.
  serve_release("2.1.0", sign("version:2.0.9"));
  // The first answer accepts the update, the second closes the error dialog.
  fake_->answer_dialogs({"更新", "OK"});
  ASSERT_TRUE(run().ok());
  std::string error = "the signature is for version 2.0.9, not 2.1.0";
  EXPECT_EQ(stderr_, "trevani: " + error + "\n");

  auto calls = main_calls();
  ASSERT_GE(calls.size(), 4u);
  EXPECT_EQ(calls.front(), "navigate trevani://app.invalid/update.html?version=2.1.0");
  std::uint64_t size = package_.size(), downloaded = 0;
  // Call 0 is the navigation to the update page, so the states begin at 1.
  std::size_t i = 1;
  for (; downloaded < size; ++i) {
    // The package arrives in pieces of 300 bytes, the last one possibly shorter, with one state
    // for each. A package of 1000 bytes would show 30, 60, 90 and 100%.
    downloaded = std::min<std::uint64_t>(downloaded + 300, size);
    ASSERT_LT(i, calls.size());
    EXPECT_EQ(calls[i], state_eval("正在下载 " + std::to_string(downloaded * 100 / size) + "%", false));
  }
  // Two calls remain after the download: the install state and the failure.
  ASSERT_EQ(calls.size(), i + 2);
  EXPECT_EQ(calls[i], state_eval("正在安装", false));
  EXPECT_EQ(calls[i + 1], state_eval("更新失败：" + error, true));

  auto dialogs = fake_->dialogs();
  ASSERT_EQ(dialogs.size(), 2u);
  EXPECT_EQ(dialogs[1].title, "澄屿");
  EXPECT_EQ(dialogs[1].text, "更新失败：" + error);
  EXPECT_FALSE(dialogs[1].ok_label.has_value());
  EXPECT_FALSE(dialogs[1].cancel_label.has_value());
  EXPECT_EQ(dialogs[1].owner->value, 42u);
  EXPECT_EQ(test::folder_listing(app()), old_listing_);
  EXPECT_FALSE(fake_->exit_code().has_value());  // no restart
}

TEST_F(UpdateFlowTest, WithoutASizeEveryChunkSaysDownloading) {
  open_main_window();
  serve_release("2.1.0", sign("other:1"));
  // Without a content length there is no total, so no percentage can be shown.
  service_.answers[test::package_url].content_length.reset();
  fake_->answer_dialogs({"更新", "OK"});
  ASSERT_TRUE(run().ok());
  auto evals = fake_->window("main")->calls_starting("eval");
  // One state for each piece, rounded up, plus the install and failure states: 650 bytes would
  // make 3 + 2 = 5.
  ASSERT_EQ(evals.size(), (package_.size() + 299) / 300 + 2);
  for (std::size_t i = 0; i + 2 < evals.size(); ++i) EXPECT_EQ(evals[i], state_eval("正在下载", false));
  EXPECT_EQ(evals[evals.size() - 2], state_eval("正在安装", false));
  EXPECT_EQ(evals.back(), state_eval("更新失败：the signature does not state the version it is for", true));
}

TEST_F(UpdateFlowTest, ProgressFollowsTheAnnouncedSize) {
  open_main_window();
  // announced is the size the service states, body the number of bytes it really sends, cut up as
  // in pieces. With 150 bytes against 100 announced, the pieces of 100 and 50 show 100% and 150%
  // before the download is refused. An announced 0 gives no percentage, yet still counts as a
  // limit.
  struct Case {
    std::size_t body;
    std::uint64_t announced;
    std::vector<std::size_t> pieces;
    std::vector<const char*> texts;
    std::string error;
  } cases[] = {
      {1000, 1000, {300, 300, 400}, {"正在下载 30%", "正在下载 60%", "正在下载 100%"},
       "the package does not match its signature"},
      {150, 100, {100, 50}, {"正在下载 100%", "正在下载 150%"},
       "the package download is longer than announced: 150 of 100 bytes"},
      {300, 0, {300}, {"正在下载"}, "the package download is longer than announced: 300 of 0 bytes"},
  };
  for (const auto& c : cases) {
    // Drops the states of the case before, so that the comparison sees this case alone.
    fake_->window("main")->clear_calls();
    service_.answers[test::package_url] = {200L, std::string(c.body, 'x'), c.announced, 300, c.pieces};
    fake_->answer_dialogs({"更新", "OK"});
    ASSERT_TRUE(run().ok());
    std::vector<std::string> expected;
    for (const char* text : c.texts) expected.push_back(state_eval(text, false));
    expected.push_back(state_eval("正在安装", false));
    expected.push_back(state_eval("更新失败：" + c.error, true));
    // A download that is too long fails before the install begins, so the install state, last but
    // one in the list, is taken out again.
    if (c.error.find("longer") != std::string::npos) expected.erase(expected.end() - 2);
    EXPECT_EQ(fake_->window("main")->calls_starting("eval"), expected) << c.body;
  }
}

}  // namespace
}  // namespace trevani
