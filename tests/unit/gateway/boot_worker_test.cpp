#include "gateway/boot_worker.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/fake_backend.h"
#include "support/scoped_env.h"

namespace trevani {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

TEST(OneValueChannel, CarriesOneValueAcrossThreads) {
  auto [sender, receiver] = OneValueChannel<Status>::make();
  std::thread task([sender = std::move(sender)]() mutable {
    std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(sender.send(fail("设置读取失败")));
  });
  auto got = receiver.receive();
  task.join();
  ASSERT_TRUE(got);
  EXPECT_EQ(got->error(), "设置读取失败");
}

TEST(OneValueChannel, WaitEndsWhenTheSenderIsDroppedUnused) {
  auto [sender, receiver] = OneValueChannel<Status>::make();
  std::thread task([sender = std::move(sender)] { std::this_thread::sleep_for(20ms); });
  EXPECT_FALSE(receiver.receive());
  task.join();
}

TEST(OneValueChannel, SendWithoutAReceiverDiscardsTheValue) {
  auto channel = OneValueChannel<Status>::make();
  auto sender = std::move(channel.first);
  { auto receiver = std::move(channel.second); }
  EXPECT_FALSE(sender.send(Status{}));
}

class BootWorker : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "boot-worker-XXXXXX").string();
    root_ = mkdtemp(pattern.data());
    profile_.emplace("USERPROFILE", root_.string());
    fake_ = &testing::FakeBackend::install();
    fw::AppContext context;
    context.settings.identifier = "com.calderwyn.agent";
    app_.emplace(testing::make_fake_app(std::move(context)));
    fw::WindowConfig setup;
    setup.label = "setup";
    ASSERT_TRUE(app_->build_window(setup));
  }
  void TearDown() override {
    profile_.reset();
    fs::remove_all(root_);
  }
  std::string log() const {
    std::ifstream in(root_ / ".trevani/logs/boot.log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  fs::path root_;
  std::optional<ScopedEnv> profile_;
  testing::FakeBackend* fake_ = nullptr;
  std::optional<fw::AppHandle> app_;
};

TEST_F(BootWorker, FatalErrorClosesTheBootWindowReportsAndExitsWithOne) {
  post_fatal_error(*app_, "下载 Node 失败：x");
  EXPECT_FALSE(fake_->exit_code());  // only posted
  fake_->drain();
  EXPECT_EQ(fake_->window("setup")->calls_starting("close").size(), 1u);
  EXPECT_NE(log().find(" 下载 Node 失败：x\n"), std::string::npos);
  EXPECT_EQ(fake_->exit_code(), 1);
}

TEST_F(BootWorker, FailedBootGoesTheFatalPath) {
  ScopedEnv xdg("XDG_DATA_HOME", std::nullopt), home("HOME", std::nullopt);
  std::thread([app = *app_] { boot_worker(app); }).join();
  fake_->drain();
  auto expected = app_->app_data_dir();
  ASSERT_FALSE(expected);
  EXPECT_NE(log().find(" 开始初始化\n"), std::string::npos);
  EXPECT_NE(log().find(" " + expected.error() + "\n"), std::string::npos) << log();
  EXPECT_EQ(fake_->exit_code(), 1);
}

TEST_F(BootWorker, FatalErrorAfterTheLoopHasEndedIsDropped) {
  fake_->fail_posts = true;
  post_fatal_error(*app_, "never shown");
  fake_->drain();
  EXPECT_FALSE(fake_->exit_code());
  EXPECT_EQ(log().find("never shown"), std::string::npos);
}

}  // namespace
}  // namespace trevani
