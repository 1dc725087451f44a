/*
 * Checks the page table built into the program and the application context made from it. The page
 * sources under TEST_SOURCE_DIR serve as the reference: source_page reads them, and the first test
 * compares them with what fw::load_embedded_page gets back from the stored bytes. The context test
 * pins the identity, updater and icon values that make_app_context yields.
 */
#include "config/page_table.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "config/app_context.h"
#include "framework/page_source.h"

namespace trevani {
namespace {

std::string source_page(const std::string& name) {
  // Binary mode keeps line endings as they are, so the comparison with the unpacked page is byte
  // for byte. A page that cannot be opened comes back as an empty string, without an error here.
  std::ifstream in(std::string(TEST_SOURCE_DIR) + "/ui/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(PageTable, HoldsBothPagesCompressed) {
  auto table = config::embedded_page_table();
  ASSERT_EQ(table.pages.size(), 2u);
  for (const char* name : {"index.html", "update.html"}) {
    std::string key = std::string("/") + name;
    // Fatal, because at() below throws for a key that is absent.
    ASSERT_EQ(table.pages.count(key), 1u) << key;
    EXPECT_NE(table.pages.at(key), source_page(name)) << "stored compressed";
    auto page = fw::load_embedded_page(table, key);
    ASSERT_TRUE(page.ok()) << page.error();
    EXPECT_EQ(*page, source_page(name));
  }
  EXPECT_TRUE(table.csp_global_hashes.empty());
  EXPECT_TRUE(table.csp_page_hashes.empty());
}

TEST(PageTable, RefusesUnknownAndCorruptPages) {
  auto table = config::embedded_page_table();
  EXPECT_FALSE(fw::load_embedded_page(table, "/other.html").ok());
  EXPECT_FALSE(fw::load_embedded_page(table, "index.html").ok());  // keys carry the slash
  // The key stays known and just its bytes change, so this refusal comes from decoding and not
  // from the lookup.
  table.pages["/index.html"] = "not brotli at all";
  EXPECT_FALSE(fw::load_embedded_page(table, "/index.html").ok());
}

TEST(PageTable, BootPageHasTheExpectedStructure) {
  std::string page = source_page("index.html");
  for (const char* part : {"<!DOCTYPE html>", "<html lang=\"zh-CN\">", "<meta charset=\"utf-8\">",
                           "<title>澄屿</title>", "<div class=\"name\">澄屿</div>",
                           "<span class=\"spin\"></span><span id=\"status\">正在启动</span>",
                           "background: #eaebec", "animation: spin 0.8s linear infinite"})
    EXPECT_NE(page.find(part), std::string::npos) << part;
  // The tag is left unclosed in the search text so that a script element with attributes is found
  // too.
  EXPECT_EQ(page.find("<script"), std::string::npos) << "the boot page has no script";
}

TEST(AppContext, CarriesIdentityAndUpdaterSettings) {
  auto context = config::make_app_context(config::embedded_page_table());
  EXPECT_EQ(context.settings.product_name, "澄屿");
  EXPECT_EQ(context.settings.identifier, "com.calderwyn.agent");
  EXPECT_EQ(context.package.version.text(), "2.0.0");
  EXPECT_EQ(context.package.package_name, "Trevani");
  ASSERT_TRUE(context.settings.dev_url.has_value());
  EXPECT_EQ(context.settings.dev_url->port(), 1420);
  auto updater = context.settings.plugins.at("updater");
  EXPECT_EQ(updater.size(), 3u);
  EXPECT_TRUE(updater.at("requireSignedVersion").get<bool>());
  EXPECT_EQ(updater.at("pubkey").get<std::string>().size(), 152u);
  ASSERT_TRUE(context.default_window_icon.has_value());
  EXPECT_EQ(context.default_window_icon->width, 32u);
  // 32 by 32 pixels at four bytes each make 4096 bytes.
  EXPECT_EQ(context.default_window_icon->rgba.size(), 32u * 32u * 4u);
  EXPECT_TRUE(context.authority != nullptr);
}

}  // namespace
}  // namespace trevani
