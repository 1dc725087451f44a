#pragma once
// A built application over the recording fake, with Core registered for a
// gateway at base_url, and helpers to open a bare main window.

#include <gtest/gtest.h>

#include "shell/core.h"
#include "shell/window_config.h"
#include "support/fake_backend.h"

namespace trevani::testing {

inline const std::string test_token(64, 'a');

class ShellFixture : public ::testing::Test {
 protected:
  void SetUp() override { fake_ = &FakeBackend::install(); }

  /// Registers Core for the gateway at base_url.
  std::shared_ptr<Core> start(const std::string& base_url) {
    app_.emplace(make_fake_app());
    auto core = std::make_shared<Core>(base_url, test_token, platform::ChildProcess());
    app_->manage(core);
    return core;
  }

  /// A main window with no handlers (the handler under test is called directly).
  std::shared_ptr<FakeWindow> open_main(fw::WindowConfig config = base_window_config(main_window_label)) {
    auto built = app_->build_window(std::move(config));
    EXPECT_TRUE(built.ok());
    return fake_->window(main_window_label);
  }

  fw::AppHandle& app() { return *app_; }
  FakeBackend& fake() { return *fake_; }

 private:
  FakeBackend* fake_ = nullptr;
  std::optional<fw::AppHandle> app_;
};

}  // namespace trevani::testing
