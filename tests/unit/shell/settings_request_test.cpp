/*
 * Checks how settings are read out of a JSON answer and how they are fetched over HTTP. The first
 * test hands parsed JSON straight to settings_from_answer; the others run fetch_settings against a
 * scripted local server and compare the result, the requests the server recorded or the error
 * text. A fetch gives either settings or an error string, so each test asserts which of the two it
 * holds before reading it.
 */
#include "shell/settings_request.h"

#include <gtest/gtest.h>

#include "support/http_server.h"
#include "support/scoped_env.h"

namespace trevani {
namespace {

using test::ScriptedAnswer;
using test::SeenRequest;
using test::TestHttpServer;

const std::string token(64, 'b');

TEST(SettingsFromAnswer, ReadsMissingNullAndOddMembers) {
  struct Case {
    const char* answer;
    const char* default_origin;
    const char* origins;
  };
  // Members count only inside an object under data: the row with both at the top level yields
  // nothing. A DefaultOrigin that is not a string becomes empty, while a string keeps its
  // surrounding spaces. Origins keeps whatever JSON type it has, so an explicit null stays null
  // and only a missing one becomes [].
  const Case cases[] = {
      {R"({"data":{"DefaultOrigin":"https://d.example","Origins":[{"origin":"https://e"}]}})",
       "https://d.example", R"([{"origin":"https://e"}])"},
      {R"({"data":{"DefaultOrigin":" https://d.example "}})", " https://d.example ", "[]"},
      {R"({"data":{"DefaultOrigin":7,"Origins":null}})", "", "null"},
      {R"({"data":{"DefaultOrigin":null,"Origins":{"a":1}}})", "", R"({"a":1})"},
      {R"({"data":{"Origins":"text"}})", "", R"("text")"},
      {R"({"data":[1,2]})", "", "[]"},
      {R"({"data":null})", "", "[]"},
      {R"({"DefaultOrigin":"https://top","Origins":[1]})", "", "[]"},
      {R"([{"data":{"DefaultOrigin":"x"}}])", "", "[]"},
      {R"("text")", "", "[]"},
  };
  for (const auto& c : cases) {
    auto settings = settings_from_answer(Json::parse(c.answer));
    EXPECT_EQ(settings.default_origin, c.default_origin) << c.answer;
    EXPECT_EQ(settings.origins, Json::parse(c.origins)) << c.answer;
  }
}

TEST(FetchSettings, SendsTheTokenToTheSettingsPath) {
  TestHttpServer gateway(ScriptedAnswer{.body = R"({"code":200,"data":{"DefaultOrigin":"https://d"}})"});
  auto settings = fetch_settings(gateway.url(""), token);
  ASSERT_TRUE(settings) << settings.error();
  EXPECT_EQ(settings->default_origin, "https://d");
  auto seen = gateway.requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "GET");
  EXPECT_EQ(seen[0].target, "/local/settings");
  EXPECT_EQ(seen[0].header("x-trevani-token"), token);
}

// Nothing is normalised: a base ending in "/" plus "/local/settings" reaches the server with two
// slashes.
TEST(FetchSettings, JoinsTheBaseAndThePathAsTheyAre) {
  TestHttpServer gateway(ScriptedAnswer{.body = "{}"});
  ASSERT_TRUE(fetch_settings(gateway.url("/"), token));
  ASSERT_TRUE(fetch_settings(gateway.url("/prefix"), token));
  auto seen = gateway.requests();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].target, "//local/settings");
  EXPECT_EQ(seen[1].target, "/prefix/local/settings");
}

TEST(FetchSettings, NeverGoesThroughAProxy) {
  TestHttpServer gateway(ScriptedAnswer{.body = R"({"data":{"DefaultOrigin":"https://d"}})"});
  // A fetch that followed either variable would go to port 1 and miss the scripted answer.
  ScopedEnv http("http_proxy", "http://127.0.0.1:1");
  ScopedEnv all("ALL_PROXY", "http://127.0.0.1:1");
  // Both spellings are cleared, because an inherited exemption for the gateway's host would let
  // the test pass even with a client that uses proxies.
  ScopedEnv none("NO_PROXY", std::nullopt);
  ScopedEnv none_lower("no_proxy", std::nullopt);
  auto settings = fetch_settings(gateway.url(""), token);
  ASSERT_TRUE(settings) << settings.error();
  EXPECT_EQ(settings->default_origin, "https://d");
}

TEST(FetchSettings, ErrorStatusNamesTheAddress) {
  TestHttpServer gateway(ScriptedAnswer{.status = 404, .body = R"({"code":404})"});
  auto settings = fetch_settings(gateway.url(""), token);
  ASSERT_FALSE(settings);
  EXPECT_EQ(settings.error(), gateway.url("/local/settings") + ": status code 404");
}

TEST(FetchSettings, ErrorStatusAfterARedirectNamesBothAddresses) {
  std::string moved_to;
  // Whatever target is not the settings path gets the 500, so the failure happens at /moved. The
  // message leads with that final address and adds the requested one in parentheses.
  TestHttpServer gateway([&moved_to](const SeenRequest& request) {
    if (request.target == "/local/settings")
      return ScriptedAnswer{.status = 302, .headers = {{"Location", "/moved"}}};
    return ScriptedAnswer{.status = 500, .body = "down"};
  });
  auto settings = fetch_settings(gateway.url(""), token);
  ASSERT_FALSE(settings);
  EXPECT_EQ(settings.error(), gateway.url("/moved") + ": status code 500 (redirected from " +
                                  gateway.url("/local/settings") + ")");
}

TEST(FetchSettings, BodiesThatAreNotJsonFailToRead) {
  // The last body is a complete object with a stray x behind it: trailing text fails just as an
  // empty body does.
  for (const char* body : {"{not json", "<html><body>gateway</body></html>", "", "{\"data\":{}} x"}) {
    TestHttpServer gateway(ScriptedAnswer{.body = body});
    auto settings = fetch_settings(gateway.url(""), token);
    ASSERT_FALSE(settings) << body;
    EXPECT_EQ(settings.error().rfind("Failed to read JSON: ", 0), 0u) << settings.error();
    EXPECT_GT(settings.error().size(), std::string("Failed to read JSON: ").size()) << body;
  }
}

TEST(FetchSettings, AHugeBodyFailsWithoutACrash) {
  // 80 MiB of JSON white space in 1 MiB pieces.
  TestHttpServer gateway(ScriptedAnswer{.body = std::string(80u << 20, ' '), .chunk_size = 1u << 20});
  // White space alone is not valid JSON either, so the exact text below matters: it shows that the
  // size limit ended the transfer and not the parser.
  auto settings = fetch_settings(gateway.url(""), token);
  ASSERT_FALSE(settings);
  EXPECT_EQ(settings.error(), "Maximum file size exceeded");
}

TEST(FetchSettings, TransportFailuresGiveTheClientsText) {
  std::string base;
  {
    // The inner block ends the server's life while base keeps its address, so the first fetch
    // finds nobody there.
    TestHttpServer gone(ScriptedAnswer{});
    base = gone.url("");
  }
  auto refused = fetch_settings(base, token);
  ASSERT_FALSE(refused);
  EXPECT_FALSE(refused.error().empty());
  TestHttpServer garbage(ScriptedAnswer{.raw = "not http at all\r\n\r\n"});
  auto malformed = fetch_settings(garbage.url(""), token);
  ASSERT_FALSE(malformed);
  // An answer that is not HTTP has to fail in the client, before a body gets to the JSON parser.
  EXPECT_EQ(malformed.error().find("Failed to read JSON"), std::string::npos) << malformed.error();
}

}  // namespace
}  // namespace trevani
