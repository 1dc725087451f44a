#include "shell/main_window.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "support/fake_backend.h"
#include "support/http_server.h"
#include "support/scoped_env.h"
#include "shell/core.h"
#include "shell/window_config.h"

namespace trevani::testing {
namespace {

namespace fs = std::filesystem;
using test::ScriptedAnswer;
using test::TestHttpServer;

const std::string token(64, 'c');

ScriptedAnswer settings_answer(const std::string& default_origin) {
  return ScriptedAnswer{.body = R"({"code":200,"data":{"DefaultOrigin":")" + default_origin +
                                R"(","Origins":[{"origin":"https://e.example"}]}})"};
}

class MainWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "main-window-XXXXXX").string();
    root_ = mkdtemp(pattern.data());
    home_.emplace("USERPROFILE", root_.string());
    fake_ = &FakeBackend::install();
    app_.emplace(make_fake_app());
    ASSERT_TRUE(app_->build_window(base_window_config(boot_window_label)));
  }
  void TearDown() override {
    home_.reset();
    fs::remove_all(root_);
  }

  // A ready gateway at base_url; the line channel's sender is kept, so the
  // control-line thread waits until the test ends.
  GatewayReady ready(const std::string& base_url) {
    auto channel = make_line_channel();
    sender_ = std::move(channel.sender);
    return GatewayReady{platform::ChildProcess(), std::move(channel.receiver), token, base_url};
  }

  std::shared_ptr<Core> core() { return app_->try_state<Core>(); }
  std::shared_ptr<FakeWindow> boot() { return fake_->window(boot_window_label); }
  std::shared_ptr<FakeWindow> main_window() { return fake_->window(main_window_label); }

  fs::path root_;
  std::optional<ScopedEnv> home_;
  FakeBackend* fake_ = nullptr;
  std::optional<fw::AppHandle> app_;
  LineSender sender_;
};

TEST_F(MainWindow, WithoutDefaultOriginOpensOnTheModePage) {
  TestHttpServer gateway(settings_answer(""));
  auto opened = open_main_window(*app_, ready(gateway.url("")));
  ASSERT_TRUE(opened) << opened.error();
  EXPECT_TRUE(core()->mode_select);
  EXPECT_EQ(core()->upstream.get(), "");
  EXPECT_EQ(core()->origins.get(), Json::parse(R"([{"origin":"https://e.example"}])"));
  EXPECT_EQ(gateway.requests().at(0).header("x-trevani-token"), token);
  EXPECT_EQ(boot()->calls(), (std::vector<std::string>{"close"}));
  ASSERT_TRUE(fake_->menu());

  auto window = main_window();
  ASSERT_TRUE(window);
  EXPECT_EQ(window->config().page_path, "index.html");
  EXPECT_EQ(window->config().main_frame_init_script,
            "window.__TREVANI_PROXY__ = \"" + gateway.url("") +
                "\"; try { localStorage.removeItem('access'); } catch (e) {}");
  EXPECT_TRUE(window->calls_starting("zoom").empty()) << "a zoom of 1.0 is not sent";
  // The first finished load of the boot page plants the cookie and moves on.
  window->load("trevani://app.invalid/index.html", fw::PageLoadEvent::finished);
  EXPECT_EQ(window->calls(),
            (std::vector<std::string>{"cookie trevani_token=" + token +
                                          "; domain=127.0.0.1; path=/; httponly; samesite=lax",
                                      "navigate " + gateway.url("/local/mode")}));
}

TEST_F(MainWindow, IsBuiltWithTheSettingsOfItsTable) {
  TestHttpServer gateway(settings_answer(""));
  ASSERT_TRUE(open_main_window(*app_, ready(gateway.url(""))));
  const auto& config = main_window()->config();
  EXPECT_EQ(config.label, "main");
  EXPECT_EQ(config.page_path, "index.html");
  EXPECT_EQ(config.title, "澄屿");
  EXPECT_EQ(config.inner_size.width, 1320);
  EXPECT_EQ(config.inner_size.height, 880);
  ASSERT_TRUE(config.min_inner_size);
  EXPECT_EQ(config.min_inner_size->width, 960);
  EXPECT_EQ(config.min_inner_size->height, 640);
  // One colour that the framework gives the window and its web view alike.
  ASSERT_TRUE(config.background);
  const fw::Rgba& colour = *config.background;
  EXPECT_EQ((std::vector<int>{colour.r, colour.g, colour.b, colour.a}), (std::vector<int>{234, 235, 236, 255}));
  EXPECT_TRUE(config.on_navigation);
  EXPECT_TRUE(config.on_new_window);
  EXPECT_TRUE(config.on_page_load);
  EXPECT_TRUE(config.on_title);
}

TEST_F(MainWindow, DefaultOriginIsCarriedOntoTheGateway) {
  TestHttpServer gateway(settings_answer("https://chat.example:8443/c?x=1#f"));
  ASSERT_TRUE(open_main_window(*app_, ready(gateway.url(""))));
  EXPECT_FALSE(core()->mode_select);
  EXPECT_EQ(core()->upstream.get(), "https://chat.example:8443");
  auto window = main_window();
  window->load("trevani://app.invalid/index.html", fw::PageLoadEvent::finished);
  EXPECT_EQ(window->calls_starting("navigate"),
            (std::vector<std::string>{"navigate " + gateway.url("/c?x=1#f")}));
}

TEST_F(MainWindow, BaseAddressIsJsonEscapedInTheScript) {
  TestHttpServer gateway(settings_answer(""));
  ASSERT_TRUE(open_main_window(*app_, ready(gateway.url("/a\"b\\c"))));
  EXPECT_EQ(main_window()->config().main_frame_init_script,
            "window.__TREVANI_PROXY__ = \"" + gateway.url("/a\\\"b\\\\c") +
                "\"; try { localStorage.removeItem('access'); } catch (e) {}");
}

TEST_F(MainWindow, FailedSettingsRequestBuildsNothingAndKeepsTheBootWindow) {
  TestHttpServer gateway(ScriptedAnswer{.status = 404});
  auto opened = open_main_window(*app_, ready(gateway.url("")));
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error(), gateway.url("/local/settings") + ": status code 404");
  EXPECT_FALSE(main_window());
  EXPECT_TRUE(boot()->calls().empty());
  EXPECT_TRUE(core()) << "Core stays registered, so the gateway is still ended at exit";
}

TEST_F(MainWindow, StartAddressWithoutSchemeFailsAtTheParser) {
  TestHttpServer gateway(settings_answer(""));
  std::string bare = gateway.url("").substr(std::string("http://").size());
  auto opened = open_main_window(*app_, ready(bare));
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error(), "invalid URL: missing scheme");
  EXPECT_EQ(gateway.requests().size(), 1u) << "the HTTP client still reaches a bare address";
  EXPECT_FALSE(main_window());
}

TEST_F(MainWindow, ExistingMainWindowSkipsTheSettingsAndStillClosesTheBootWindow) {
  TestHttpServer gateway(settings_answer(""));
  ASSERT_TRUE(app_->build_window(base_window_config(main_window_label)));
  ASSERT_TRUE(open_main_window(*app_, ready(gateway.url(""))));
  EXPECT_TRUE(gateway.requests().empty());
  EXPECT_EQ(boot()->calls(), (std::vector<std::string>{"close"}));
}

TEST_F(MainWindow, FirstRegisteredCoreWinsAndItsZoomIsApplied) {
  TestHttpServer gateway(settings_answer(""));
  auto first = std::make_shared<Core>(gateway.url(""), token, platform::ChildProcess());
  first->zoom.set(1.5);
  app_->manage(first);
  ASSERT_TRUE(open_main_window(*app_, ready("http://127.0.0.1:1")));
  EXPECT_EQ(core(), first);
  EXPECT_EQ(main_window()->calls_starting("zoom"), (std::vector<std::string>{"zoom 1.5"}));
}

TEST_F(MainWindow, DestroyingTheWindowDuringModeSelectionExitsWithZero) {
  TestHttpServer gateway(settings_answer(""));
  ASSERT_TRUE(open_main_window(*app_, ready(gateway.url(""))));
  main_window()->emit(fw::WindowEventKind::close_requested);
  fake_->drain();
  EXPECT_FALSE(fake_->exit_code());
  main_window()->emit(fw::WindowEventKind::destroyed);
  fake_->drain();
  EXPECT_EQ(fake_->exit_code(), 0);
}

}  // namespace
}  // namespace trevani::testing
