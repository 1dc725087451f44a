#include "shell/page_actions.h"

#include "gateway/control_lines.h"
#include "support/http_server.h"
#include "support/shell_fixture.h"

namespace trevani::testing {
namespace {

class PageActions : public ShellFixture {
 protected:
  void SetUp() override {
    ShellFixture::SetUp();
    core_ = start(gateway_.url(""));
    core_->upstream.set("https://before");
  }
  test::TestHttpServer gateway_{test::ScriptedAnswer{
      .body = R"({"data":{"DefaultOrigin":"https://d","Origins":[{"origin":"https://o"}]}})"}};
  std::shared_ptr<Core> core_;
};

TEST_F(PageActions, TargetIsTrimmedStoredAndOpenedStamped) {
  auto window = open_main();
  navigate_command(app(), "  https://chat.example:8443/c?a=1 ");
  EXPECT_FALSE(core_->mode_select);
  EXPECT_EQ(core_->upstream.get(), "https://chat.example:8443");
  auto navigations = window->calls_starting("navigate");
  ASSERT_EQ(navigations.size(), 1u);
  EXPECT_EQ(navigations[0].rfind("navigate " + gateway_.url("/c?a=1&__trevani="), 0), 0u);
}

TEST_F(PageActions, EmptyTargetGoesBackToTheModePage) {
  auto window = open_main();
  navigate_command(app(), " \t");
  EXPECT_TRUE(core_->mode_select);
  EXPECT_EQ(core_->upstream.get(), "");
  EXPECT_EQ(core_->origins.get(), Json::parse(R"([{"origin":"https://o"}])"));
  EXPECT_EQ(window->calls_starting("navigate"),
            (std::vector<std::string>{"navigate " + gateway_.url("/local/mode")}));
}

TEST_F(PageActions, WithoutMainWindowCoreStillChanges) {
  navigate_command(app(), "https://t.example/");
  EXPECT_FALSE(core_->mode_select);
  EXPECT_EQ(core_->upstream.get(), "https://t.example");
  navigate_command(app(), "");
  EXPECT_TRUE(core_->mode_select);
  EXPECT_EQ(core_->upstream.get(), "");
}

TEST_F(PageActions, RefreshDispatchesTheChatEvent) {
  auto window = open_main();
  refresh_chat(app());
  EXPECT_EQ(window->calls(),
            (std::vector<std::string>{
                "eval window.dispatchEvent && window.dispatchEvent(new Event('chat:refresh'))"}));
}

TEST(ControlLines, MatchByteForByte) {
  using Kind = ControlLine::Kind;
  struct Case {
    std::string line;
    Kind kind;
    std::string argument;
  } cases[] = {
      {"trevani-refresh", Kind::refresh, ""},
      {"trevani-refresh ", Kind::none, ""},
      {"TREVANI-REFRESH", Kind::none, ""},
      {" trevani-refresh", Kind::none, ""},
      {"trevani-navigate ", Kind::navigate, ""},
      {"trevani-navigate  https://x ", Kind::navigate, " https://x "},
      {"trevani-navigate", Kind::none, ""},
      {"trevani-pick-dir  id-1  ", Kind::pick_dir, "id-1"},
      {"trevani-pick-dir    ", Kind::pick_dir, ""},
      {"trevani-ready http://127.0.0.1:1", Kind::none, ""},
      {"", Kind::none, ""},
  };
  for (const auto& c : cases) {
    auto matched = match_control_line(c.line);
    EXPECT_EQ(matched.kind, c.kind) << c.line;
    EXPECT_EQ(matched.argument, c.argument) << c.line;
  }
}

TEST_F(PageActions, UnparseableTargetOpensTheGatewayRootStamped) {
  auto window = open_main();
  navigate_command(app(), "not a url");
  EXPECT_FALSE(core_->mode_select);
  EXPECT_EQ(core_->upstream.get(), "");
  auto navigations = window->calls_starting("navigate");
  ASSERT_EQ(navigations.size(), 1u);
  EXPECT_EQ(navigations[0].rfind("navigate " + gateway_.url("/?__trevani="), 0), 0u) << navigations[0];
}

TEST_F(PageActions, WithoutMainWindowAnEmptyTargetStillReadsTheOrigins) {
  core_->origins.set(Json::array({"old"}));
  navigate_command(app(), "\u3000");
  EXPECT_TRUE(core_->mode_select);
  EXPECT_EQ(core_->origins.get(), Json::parse(R"([{"origin":"https://o"}])"));
  refresh_chat(app());  // nothing to refresh, nothing reported
  EXPECT_EQ(fake().window(main_window_label), nullptr);
}

class PageActionsWithFailingSettings : public ShellFixture {
 protected:
  test::TestHttpServer gateway_{test::ScriptedAnswer{.status = 500, .body = "down"}};
};

TEST_F(PageActionsWithFailingSettings, EmptyTargetKeepsTheOriginsAndStillOpensTheModePage) {
  auto core = start(gateway_.url(""));
  core->origins.set(Json::array({"kept"}));
  core->upstream.set("https://before");
  auto window = open_main();
  navigate_command(app(), "");
  EXPECT_TRUE(core->mode_select);
  EXPECT_EQ(core->upstream.get(), "");
  EXPECT_EQ(core->origins.get(), Json::array({"kept"}));
  EXPECT_EQ(window->calls_starting("navigate"),
            (std::vector<std::string>{"navigate " + gateway_.url("/local/mode")}));
  EXPECT_EQ(gateway_.requests().at(0).target, "/local/settings");
}

}  // namespace
}  // namespace trevani::testing
