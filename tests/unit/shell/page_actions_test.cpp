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

}  // namespace
}  // namespace trevani::testing
