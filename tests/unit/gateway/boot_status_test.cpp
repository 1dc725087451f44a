#include "gateway/boot_status.h"

#include <gtest/gtest.h>

#include <thread>

#include "shell/boot_window.h"
#include "support/fake_backend.h"

namespace trevani {
namespace {

using testing::FakeBackend;

class BootStatus : public ::testing::Test {
 protected:
  void SetUp() override {
    fake_ = &FakeBackend::install();
    app_.emplace(testing::make_fake_app());
  }
  void open_setup() { ASSERT_TRUE(app_->build_window(boot_window_config(*app_))); }
  std::vector<std::string> evals() { return fake_->window("setup")->calls_starting("eval"); }
  FakeBackend* fake_ = nullptr;
  std::optional<fw::AppHandle> app_;
};

TEST_F(BootStatus, ScriptCarriesTheTextAsAJsonLiteral) {
  EXPECT_EQ(boot_status_script("正在安装运行环境 5%"),
            "var el=document.getElementById('status');if(el)el.textContent=\"正在安装运行环境 5%\";");
  EXPECT_EQ(boot_status_script("a\"b\\c\nd</script>"),
            "var el=document.getElementById('status');if(el)el.textContent=\"a\\\"b\\\\c\\nd</script>\";");
}

TEST_F(BootStatus, PostedFromAnyThreadAndShownOnTheLoop) {
  open_setup();
  std::thread worker([app = *app_] { set_boot_status(app, "正在启动"); });
  worker.join();
  EXPECT_TRUE(fake_->window("setup")->calls_starting("eval").empty());  // not before the loop runs it
  fake_->drain();
  EXPECT_EQ(fake_->window("setup")->calls_starting("eval"),
            std::vector<std::string>{"eval " + boot_status_script("正在启动")});
}

TEST_F(BootStatus, NothingWithoutTheBootWindowOrTheLoop) {
  set_boot_status(*app_, "正在启动");
  fake_->drain();  // no window "setup": nothing happens, nothing fails
  fake_->fail_posts = true;
  open_setup();
  set_boot_status(*app_, "dropped");
  fake_->drain();
  EXPECT_TRUE(fake_->window("setup")->calls_starting("eval").empty());
}

// The first status comes within milliseconds of the worker's start, while the
// boot page is still loading: its script goes to the document being replaced.
TEST_F(BootStatus, TheLoadedBootPageGetsTheLatestStatus) {
  open_setup();
  auto setup = fake_->window("setup");
  setup->load("trevani://app.invalid/index.html", fw::PageLoadEvent::finished);
  EXPECT_TRUE(evals().empty());  // no status yet: the page keeps its own text

  set_boot_status(*app_, "正在安装运行环境");
  set_boot_status(*app_, "正在安装运行环境 5%");
  fake_->drain();
  setup->clear_calls();
  setup->load("trevani://app.invalid/index.html", fw::PageLoadEvent::started);
  EXPECT_TRUE(evals().empty());
  setup->load("trevani://app.invalid/index.html", fw::PageLoadEvent::finished);
  EXPECT_EQ(evals(), std::vector<std::string>{"eval " + boot_status_script("正在安装运行环境 5%")});

  // A status after the load is shown as it comes, and is the one a reload gets.
  set_boot_status(*app_, "正在启动");
  fake_->drain();
  setup->clear_calls();
  setup->load("trevani://app.invalid/index.html", fw::PageLoadEvent::finished);
  EXPECT_EQ(evals(), std::vector<std::string>{"eval " + boot_status_script("正在启动")});
}

// A page load that the loop handles before statuses still waiting in its
// queue shows none of them: those come after it, oldest first, so no older
// text ever lands over a newer one.
TEST_F(BootStatus, NoOlderStatusOverANewerOne) {
  open_setup();
  auto setup = fake_->window("setup");
  set_boot_status(*app_, "正在安装运行环境");
  set_boot_status(*app_, "正在安装运行环境 10%");
  setup->load("trevani://app.invalid/index.html", fw::PageLoadEvent::finished);
  fake_->drain();
  EXPECT_EQ(evals(), (std::vector<std::string>{"eval " + boot_status_script("正在安装运行环境"),
                                               "eval " + boot_status_script("正在安装运行环境 10%")}));
}

}  // namespace
}  // namespace trevani
