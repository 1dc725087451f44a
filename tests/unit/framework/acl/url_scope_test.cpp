/*
 * Checks url_in_scope, which parses an address, compares it with the url patterns of a scope and
 * returns the address in serialised form. An unparsable address and one that no pattern covers
 * fail with different messages, and the tests tell them apart by how the message begins.
 */
#include "framework/acl/url_scope.h"

#include <gtest/gtest.h>

namespace trevani::fw {
namespace {

ScopeList web_scope() {
  ScopeList scope;
  for (const char* pattern : {"mailto:*", "tel:*", "http://*", "https://*"})
    scope.allow.push_back(Json{{"url", pattern}});
  return scope;
}

TEST(UrlScope, PassesTheSerialisedAddressWhenAPatternMatches) {
  struct Case {
    const char* address;
    const char* opened;
  };
  // The result may differ from the input: scheme and host become lower case, a bare host gains a
  // slash and outer blanks go. Callers should use the returned text, since that is the checked
  // address.
  const Case cases[] = {
      {"https://example.com/a?b#c", "https://example.com/a?b#c"},
      {"http://example.com", "http://example.com/"},
      {"HTTPS://EXAMPLE.com", "https://example.com/"},
      {"  https://example.com/  ", "https://example.com/"},
      {"mailto:someone@example.com", "mailto:someone@example.com"},
      {"tel:+4912345", "tel:+4912345"},
  };
  for (const auto& c : cases) {
    auto url = url_in_scope(web_scope(), c.address);
    ASSERT_TRUE(url) << c.address << ": " << url.error();
    EXPECT_EQ(*url, c.opened);
  }
}

TEST(UrlScope, RefusesAddressesNoPatternMatches) {
  for (const char* address : {"file:///etc/passwd", "javascript:alert(1)", "ftp://example.com/",
                              "data:text/html,x", "trevani://app.invalid/index.html", "about:blank"}) {
    auto url = url_in_scope(web_scope(), address);
    ASSERT_FALSE(url) << address;
    // rfind with position 0 tests for a prefix; the rest of the message depends on the address.
    EXPECT_EQ(url.error().rfind("address not allowed by scope: ", 0), 0u) << url.error();
  }
}

TEST(UrlScope, RefusesWhatIsNoAddress) {
  // Nothing, no scheme, and a blank inside the host: each fails in parsing.
  for (const char* address : {"", "example.com", "https://exa mple.com/"}) {
    auto url = url_in_scope(web_scope(), address);
    ASSERT_FALSE(url) << address;
    EXPECT_EQ(url.error().rfind("invalid address ", 0), 0u) << url.error();
  }
}

TEST(UrlScope, DenyEntriesWinAndMalformedEntriesMatchNothing) {
  ScopeList scope = web_scope();
  scope.deny.push_back(Json{{"url", "https://blocked.example/*"}});
  EXPECT_FALSE(url_in_scope(scope, "https://blocked.example/x"));
  EXPECT_TRUE(url_in_scope(scope, "https://fine.example/x"));

  ScopeList odd;
  // A bare string, a number as url and an object without url are passed over without an exception.
  odd.allow = {Json("https://*"), Json{{"url", 5}}, Json{{"path", "*"}}};
  EXPECT_FALSE(url_in_scope(odd, "https://example.com/"));
  EXPECT_FALSE(url_in_scope(ScopeList{}, "https://example.com/"));
}

}  // namespace
}  // namespace trevani::fw
