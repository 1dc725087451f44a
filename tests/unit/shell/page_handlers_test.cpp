#include "shell/page_handlers.h"

#include "support/shell_fixture.h"
#include "update/update_page.h"

namespace trevani::testing {
namespace {

class PageHandlers : public ShellFixture {
 protected:
  void load(FakeWindow& window, PageLoadState& state, const std::string& url,
            fw::PageLoadEvent event = fw::PageLoadEvent::finished) {
    handle_page_load(app(), state, window, *net::Url::parse(url), event);
  }
};

TEST_F(PageHandlers, FirstFinishedAppPageMovesToTheStartAddressOnce) {
  start("http://127.0.0.1:8787");
  auto window = open_main();
  PageLoadState state;
  state.start_address = "http://127.0.0.1:8787/local/mode";
  load(*window, state, "trevani://app.invalid/index.html", fw::PageLoadEvent::started);
  EXPECT_TRUE(window->calls().empty());
  load(*window, state, "trevani://app.invalid/index.html");
  load(*window, state, "trevani://app.invalid/index.html");
  EXPECT_EQ(window->calls(),
            (std::vector<std::string>{
                "cookie trevani_token=" + test_token + "; domain=127.0.0.1; path=/; httponly; samesite=lax",
                "navigate http://127.0.0.1:8787/local/mode"}));
}

TEST_F(PageHandlers, UndeliveredCookieIsWrittenWholeToStandardError) {
  using namespace std::string_literals;
  start("http://127.0.0.1:8787");
  auto window = open_main();
  window->fail_operations = true;
  window->failure_text = "cookie store\0gone"s;
  ::testing::internal::CaptureStderr();
  install_cookie_and_open(*window, test_token, *net::Url::parse("http://127.0.0.1:8787/local/mode"));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "trevani: 网关令牌未能写入页面：cookie store\0gone\n"s);
}

TEST_F(PageHandlers, UpdatePageNeverStartsTheMove) {
  start("http://127.0.0.1:8787");
  auto window = open_main();
  PageLoadState state;
  state.start_address = "http://127.0.0.1:8787/local/mode";
  load(*window, state, "trevani://app.invalid/update.html?version=2.1.0");
  EXPECT_TRUE(window->calls().empty());
  EXPECT_FALSE(state.opened);
}

std::string update_eval(const std::string& text, bool done) {
  return "eval " + update_state_script(text, done);
}

// A refusal or a quick failure comes while the update page is still loading:
// its state goes to the document being replaced, and the page must not go on
// saying it downloads.
TEST_F(PageHandlers, TheLoadedUpdatePageGetsTheLatestState) {
  start("http://127.0.0.1:8787");
  auto window = open_main();
  PageLoadState state;
  state.start_address = "http://127.0.0.1:8787/local/mode";
  const std::string page = update_page_url("2.1.0")->href();
  load(*window, state, page);
  EXPECT_TRUE(window->calls().empty());  // no state yet: the page keeps its own text

  push_update_state(app(), "正在下载", false);
  push_update_state(app(), "更新失败：not an install", true);
  fake().drain();
  window->clear_calls();
  load(*window, state, page, fw::PageLoadEvent::started);
  EXPECT_TRUE(window->calls().empty());
  load(*window, state, page);
  EXPECT_EQ(window->calls(), std::vector<std::string>{update_eval("更新失败：not an install", true)});

  // Gateway pages, one even named like it, get no update state.
  window->clear_calls();
  for (const char* url : {"http://127.0.0.1:8787/update.html?version=2.1.0", "http://127.0.0.1:8787/"})
    load(*window, state, url);
  EXPECT_TRUE(window->calls().empty());
  EXPECT_FALSE(state.opened);
}

// A page load that the loop handles before states still waiting in its queue
// gets only the state shown before them: those come after it, oldest first.
TEST_F(PageHandlers, NoOlderUpdateStateOverANewerOne) {
  start("http://127.0.0.1:8787");
  auto window = open_main();
  PageLoadState state;
  const std::string page = update_page_url("2.1.0")->href();
  push_update_state(app(), "正在下载 10%", false);
  push_update_state(app(), "正在下载 20%", false);
  load(*window, state, page);
  EXPECT_TRUE(window->calls().empty());
  fake().drain();
  push_update_state(app(), "更新失败：timed out", true);
  load(*window, state, page);
  fake().drain();
  EXPECT_EQ(window->calls(), (std::vector<std::string>{update_eval("正在下载 10%", false),
                                                       update_eval("正在下载 20%", false),
                                                       update_eval("正在下载 20%", false),
                                                       update_eval("更新失败：timed out", true)}));
}

TEST_F(PageHandlers, ModePageGetsTheOriginsOnEveryFinishedLoad) {
  auto core = start("http://127.0.0.1:8787");
  auto window = open_main();
  PageLoadState state;
  state.opened = true;
  const std::string hook = "eval window.renderEnterpriseOrigins && window.renderEnterpriseOrigins(";
  load(*window, state, "http://127.0.0.1:8787/local/mode", fw::PageLoadEvent::started);
  load(*window, state, "http://127.0.0.1:8787/local/mode");
  core->origins.set(nullptr);
  load(*window, state, "http://127.0.0.1:8787/local/mode?x=1");
  load(*window, state, "http://127.0.0.1:8787/local/mode/");
  EXPECT_EQ(window->calls(), (std::vector<std::string>{hook + "[])", hook + "null)"}));
}

TEST_F(PageHandlers, RendersOriginsCompactAndSorted) {
  start("http://127.0.0.1:8787");
  auto window = open_main();
  render_enterprise_origins(*window, Json::parse(R"([{"z":1,"origin":"https://a","名":"值"}])"));
  EXPECT_EQ(window->calls().at(0),
            R"(eval window.renderEnterpriseOrigins && window.renderEnterpriseOrigins([{"origin":"https://a","z":1,"名":"值"}]))");
}

TEST(IsAppPage, KnowsOurOwnPages) {
  struct Case {
    const char* url;
    bool ours;
  } cases[] = {
      {"trevani://app.invalid/index.html", true}, {"trevani://app.invalid/update.html", false},
      {"http://example.test:1420/x", true}, {"http://127.0.0.1:1420/update.html", false},
      {"http://app.invalid/x", true}, {"http://127.0.0.1:8787/", false}, {"http://localhost/", false},
      // A gateway origin on a host named like a service ("app") is not ours.
      {"http://app/x", false}, {"http://app:8080/index.html", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_app_page(*net::Url::parse(c.url)), c.ours) << c.url;
}

TEST_F(PageHandlers, TitleIsTrimmedAndBlankTitlesIgnored) {
  start("http://127.0.0.1:8787");
  auto window = open_main();
  follow_page_title(*window, "  ");
  follow_page_title(*window, "");
  follow_page_title(*window, "\u3000 会话 \n");
  EXPECT_EQ(window->calls(), (std::vector<std::string>{"title 会话"}));
}

TEST_F(PageHandlers, NewWindowsAreNeverOpened) {
  start("http://127.0.0.1:8787");
  for (const char* url : {"https://docs.example/a", "mailto:a@b.c", "about:blank", "http://x/"})
    EXPECT_EQ(route_new_window(app(), *net::Url::parse(url)), fw::NewWindowResponse::deny);
  EXPECT_EQ(fake().opened_urls(), (std::vector<std::string>{"https://docs.example/a", "http://x/"}));
}

TEST_F(PageHandlers, OpenGatewayPageNeedsWindowAndAddress) {
  start("http://127.0.0.1:8787");
  open_gateway_page(app(), "http://127.0.0.1:8787/x");  // no main window: nothing
  auto window = open_main();
  open_gateway_page(app(), "::bad::");
  EXPECT_TRUE(window->calls().empty());
  open_gateway_page(app(), "http://127.0.0.1:8787/x");
  EXPECT_EQ(window->calls_starting("navigate"), (std::vector<std::string>{"navigate http://127.0.0.1:8787/x"}));
}

}  // namespace
}  // namespace trevani::testing
