/*
 * Checks the address of the update page, the test that recognises it, and the script that passes a
 * state to it. The first three tests compare plain values; the last one pushes states through a
 * fake app and reads which window evaluated them, after draining the event loop.
 */
#include "update/update_page.h"

#include <gtest/gtest.h>

#include "framework/pages_origin.h"
#include "support/fake_backend.h"

namespace trevani {
namespace {

using testing::FakeBackend;

TEST(UpdatePageUrl, CarriesTheVersionFormEncoded) {
  // Form encoding turns a space into "+", so a real plus must become %2B; other text goes in as
  // its percent-encoded UTF-8 bytes. An empty version still leaves "version=" in the address.
  struct Case {
    const char* version;
    const char* href;
  } cases[] = {
      {"2.1.0", "trevani://app.invalid/update.html?version=2.1.0"},
      {"1.0 beta+1", "trevani://app.invalid/update.html?version=1.0+beta%2B1"},
      {"版本/2&3=4", "trevani://app.invalid/update.html?version=%E7%89%88%E6%9C%AC%2F2%263%3D4"},
      {"", "trevani://app.invalid/update.html?version="},
  };
  for (const auto& c : cases) {
    auto url = update_page_url(c.version);
    ASSERT_TRUE(url.ok()) << url.error();
    EXPECT_EQ(url->href(), c.href);
    EXPECT_EQ(url->scheme(), "trevani");
    EXPECT_EQ(url->host(), "app.invalid");
    EXPECT_EQ(url->path(), "/update.html");
    EXPECT_FALSE(url->fragment());
  }
}

TEST(IsUpdatePage, OnlyTheEmbeddedOne) {
  const std::string ours = fw::embedded_pages_origin;
  // Origin and path must both match exactly, while the query does not matter: the same path on a
  // local http server is not the update page, nor is update.html in a subfolder.
  struct Case {
    std::string url;
    bool update_page;
  } cases[] = {
      {ours + "/update.html?version=2.1.0", true},
      {ours + "/update.html", true},
      {ours + "/index.html", false},
      {ours + "/x/update.html", false},
      {"http://127.0.0.1:8787/update.html?version=2.1.0", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_update_page(*net::Url::parse(c.url)), c.update_page) << c.url;
}

TEST(UpdateStateScript, IsOneStatementWithDoneBeforeText) {
  // The "&&" makes the script do nothing in a page that has not defined trevaniUpdate.
  EXPECT_EQ(update_state_script("正在安装", false),
            R"(window.trevaniUpdate && window.trevaniUpdate({"done":false,"text":"正在安装"}))");
  // Quote, backslash and line break are escaped as in JSON, so an error text cannot end the string
  // early.
  EXPECT_EQ(update_state_script("更新失败：say \"no\"\\\nnow", true),
            R"(window.trevaniUpdate && window.trevaniUpdate({"done":true,"text":"更新失败：say \"no\"\\\nnow"}))");
}

TEST(PushUpdateState, EvaluatesInTheMainWindowOnly) {
  auto& fake = FakeBackend::install();
  auto app = testing::make_fake_app();
  push_update_state(app, "正在下载", false);  // no main window: nothing, no error
  fw::WindowConfig other;
  // An open window with another label shows that the state is not sent to whichever window there
  // is.
  other.label = "setup";
  ASSERT_TRUE(app.build_window(other).ok());
  push_update_state(app, "正在下载", false);
  // Without this, a state wrongly queued for the window would not have run yet and the check would
  // pass for nothing.
  fake.drain();
  EXPECT_TRUE(fake.window("setup")->calls_starting("eval").empty());

  fw::WindowConfig main;
  main.label = "main";
  ASSERT_TRUE(app.build_window(main).ok());
  push_update_state(app, "正在安装", false);
  fake.drain();
  // Exactly one state: those pushed before the window existed are dropped, not kept for later.
  EXPECT_EQ(fake.window("main")->calls_starting("eval"),
            std::vector<std::string>{
                R"(eval window.trevaniUpdate && window.trevaniUpdate({"done":false,"text":"正在安装"}))"});
}

}  // namespace
}  // namespace trevani
