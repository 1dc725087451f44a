/*
 * Tests two decisions as tables of plain inputs, with no view involved: whether a load goes from
 * an embedded page to one that is not, and whether a message reports that the new page has
 * painted.
 */
#include "framework/view_cover_rule.h"

#include <gtest/gtest.h>

#include "framework/pages_origin.h"

namespace trevani::fw {
namespace {

net::Url url(const std::string& text) { return net::Url::parse(text).value(); }

// The parts are joined as they are, so path must bring its leading slash.
std::string embedded(const char* path) { return std::string(embedded_pages_origin) + path; }

TEST(ViewCoverRule, CoversOnlyALoadLeavingAnEmbeddedPage) {
  // The rows below rest on this address counting as embedded; if it did not, many of those
  // expecting false would pass for the wrong reason.
  ASSERT_TRUE(is_embedded_page(url(embedded("/index.html"))));
  struct Case {
    const char* what;
    // Empty when the view has not loaded anything yet.
    std::optional<std::string> previous;
    std::string target;
    bool covers;
  };
  const Case cases[] = {
      {"embedded to gateway", embedded("/index.html"), "http://127.0.0.1:8787/local/mode", true},
      {"update page to gateway", embedded("/update.html"), "http://localhost:8787/", true},
      {"embedded to an outside site", embedded("/index.html"), "https://chat.example.test/chat", true},
      {"first load of the view", std::nullopt, embedded("/index.html"), false},
      {"first load, not embedded", std::nullopt, "http://127.0.0.1:8787/local/mode", false},
      {"embedded to embedded", embedded("/index.html"), embedded("/update.html"), false},
      {"gateway to gateway", "http://127.0.0.1:8787/local/mode", "http://127.0.0.1:8787/chat", false},
      {"gateway back to embedded", "http://127.0.0.1:8787/local/mode", embedded("/index.html"), false},
      // The guard compares hosts only; the cover must not: same host, other scheme.
      {"embedded host over http", embedded("/index.html"),
       "http://" + std::string(embedded_pages_host) + "/index.html", true},
  };
  for (const auto& c : cases) {
    std::optional<net::Url> previous;
    if (c.previous) previous = url(*c.previous);
    EXPECT_EQ(leaves_embedded_page(previous, url(c.target)), c.covers) << c.what;
  }
}

TEST(ViewCoverRule, LiftsOnlyForTheNewPagesPaintReport) {
  std::string prefix(paint_report_prefix);
  // A message lifts the cover only if it starts with the prefix and the rest parses as an address
  // outside the embedded pages. The prefix further along in the text does not count.
  struct Case {
    std::string message;
    bool lifts;
  };
  const Case cases[] = {
      {prefix + "http://127.0.0.1:8787/local/mode", true},
      {prefix + "https://chat.example.test/chat?app=x", true},
      // The page being left reports late: still the old document.
      {prefix + embedded("/index.html"), false},
      {prefix + "not a url", false},
      {prefix, false},
      {"http://127.0.0.1:8787/local/mode", false},
      {"page says " + prefix + "http://127.0.0.1:8787/", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(reports_new_page_painted(c.message), c.lifts) << c.message;
}

}  // namespace
}  // namespace trevani::fw
