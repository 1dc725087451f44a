#include "shell/navigation_guard.h"

#include "support/http_server.h"
#include "support/shell_fixture.h"
#include "support/wait.h"

namespace trevani::testing {
namespace {

class NavigationGuard : public ShellFixture {
 protected:
  bool guard(const std::string& address) {
    auto url = net::Url::parse(address);
    EXPECT_TRUE(url.ok()) << address;
    return guard_navigation(app(), *url);
  }
};

TEST_F(NavigationGuard, AllowsOrRefusesByScheme) {
  start("http://127.0.0.1:8787");
  struct Case {
    const char* address;
    bool allowed;
  } cases[] = {
      {"http://127.0.0.1:8787/local/mode", true}, {"https://elsewhere.example/", true},
      {"about:blank", true}, {"data:text/html,hi", true},
      {"blob:http://127.0.0.1:8787/1b4f", true}, {"trevani://app/index.html", true},
      {"file:///etc/passwd", false}, {"mailto:a@b.c", false}, {"custom:thing", false},
      {"http://select.trevani.invalid/start?app=a", true},  // not a selection link: http
      {"https://select.trevani.invalid/start/", true},      // nor with the slash
  };
  for (const auto& c : cases) EXPECT_EQ(guard(c.address), c.allowed) << c.address;
}

TEST_F(NavigationGuard, TrustsUpstreamAndOriginHostsOnly) {
  auto core = start("http://127.0.0.1:8787");
  core->upstream.set("https://host:8443");
  core->origins.set(Json::parse(R"([{"origin":"https://site"},"https://plain",{"origin":7}])"));
  struct Case {
    const char* address;
    bool trusted;
  } cases[] = {
      {"http://host/other", true}, {"https://host:9/x", true}, {"https://site/a", true},
      {"https://plain/", false}, {"https://other/", false}, {"http://127.0.0.1:8787/", false},
      {"http://localhost:8787/", false}, {"https://select.trevani.invalid/x", false},
      {"data:text/plain,x", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(is_trusted_host(*core, *net::Url::parse(c.address)), c.trusted) << c.address;

  for (const char* shape : {R"({"origin":"https://site"})", R"("https://site")", "null"}) {
    core->origins.set(Json::parse(shape));
    EXPECT_FALSE(is_trusted_host(*core, *net::Url::parse("https://site/a"))) << shape;
  }
}

TEST_F(NavigationGuard, ReissuesTrustedNavigationsThroughTheGateway) {
  auto core = start("http://127.0.0.1:8787");
  core->upstream.set("https://host:8443");
  auto window = open_main();
  EXPECT_FALSE(guard("http://host/other?x=1"));
  ASSERT_TRUE(eventually([&] { return !window->calls_starting("navigate").empty(); }));
  std::string navigated = window->calls_starting("navigate").at(0);
  EXPECT_EQ(navigated.rfind("navigate http://127.0.0.1:8787/other?x=1&__trevani=", 0), 0u) << navigated;
  EXPECT_EQ(window->calls().at(0).rfind("cookie trevani_token=", 0), 0u);
}

TEST_F(NavigationGuard, HandsTheSelectionQueryToTheGateway) {
  test::TestHttpServer gateway(test::ScriptedAnswer{.body = R"({"code":200,"data":{}})"});
  start(gateway.url(""));
  open_main();
  EXPECT_FALSE(guard("https://select.trevani.invalid/start?app=a+b&x"));
  ASSERT_TRUE(eventually([&] { return !gateway.requests().empty(); }));
  auto request = gateway.requests().at(0);
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.target, "/local/mode");
  EXPECT_EQ(request.body, R"({"app":"a b","x":""})");
  EXPECT_EQ(request.header("x-trevani-token"), test_token);
}

TEST(HostOf, GivesTheHostTextOrNothing) {
  EXPECT_EQ(host_of("https://Site.Example:8443/x"), "site.example");
  EXPECT_EQ(host_of("http://[::1]/"), "[::1]");
  EXPECT_EQ(host_of("about:blank"), std::nullopt);
  EXPECT_EQ(host_of("no scheme"), std::nullopt);
}

}  // namespace
}  // namespace trevani::testing
