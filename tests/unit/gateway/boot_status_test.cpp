#include "gateway/boot_status.h"

#include <gtest/gtest.h>

#include <thread>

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
  void open_setup() {
    fw::WindowConfig config;
    config.label = "setup";
    ASSERT_TRUE(app_->build_window(config));
  }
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

}  // namespace
}  // namespace trevani
