#include "shell/navigation_guard.h"

#include <thread>

#include "framework/pages_origin.h"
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
      {"blob:http://127.0.0.1:8787/1b4f", true}, {"trevani://app.invalid/index.html", true},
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

// "app" is a common service name: an origin on it must not take in our pages.
TEST_F(NavigationGuard, OurPagesAreNoGatewayOriginsHost) {
  auto core = start("http://127.0.0.1:8787");
  core->upstream.set("http://app:8080");
  core->origins.set(Json::parse(R"([{"origin":"https://app"}])"));
  for (const char* path : {"/index.html", "/update.html?version=2.1.0"}) {
    std::string page = std::string(fw::embedded_pages_origin) + path;
    EXPECT_FALSE(is_trusted_host(*core, *net::Url::parse(page))) << page;
    EXPECT_TRUE(guard(page)) << page;
  }
  EXPECT_TRUE(is_trusted_host(*core, *net::Url::parse("http://app:8080/chat")));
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

TEST_F(NavigationGuard, SelectionLinkWithoutPairsSendsTheEmptyObject) {
  test::TestHttpServer gateway(test::ScriptedAnswer{.body = R"({"code":200,"data":{}})"});
  start(gateway.url(""));
  open_main();
  EXPECT_FALSE(guard("https://select.trevani.invalid/start"));
  EXPECT_FALSE(guard("https://select.trevani.invalid/start?"));
  EXPECT_FALSE(guard("https://select.trevani.invalid/start?&&#frag"));
  ASSERT_TRUE(eventually([&] { return gateway.requests().size() == 3; }));
  for (const auto& request : gateway.requests()) EXPECT_EQ(request.body, "{}");
}

TEST_F(NavigationGuard, ReissuesEnterpriseOriginsKeepingQueryAndFragment) {
  auto core = start("http://127.0.0.1:8787");
  core->upstream.set("");
  core->origins.set(Json::parse(R"([{"origin":7},{"name":"x"},{"origin":"https://site:9443"}])"));
  auto window = open_main();
  EXPECT_FALSE(guard("https://site/a?b=1#f"));
  ASSERT_TRUE(eventually([&] { return !window->calls_starting("navigate").empty(); }));
  std::string navigated = window->calls_starting("navigate").at(0);
  EXPECT_EQ(navigated.rfind("navigate http://127.0.0.1:8787/a?b=1&__trevani=", 0), 0u) << navigated;
  EXPECT_EQ(navigated.substr(navigated.size() - 2), "#f");
  // Nothing that is not trusted starts a run.
  EXPECT_TRUE(guard("https://elsewhere/"));
  EXPECT_FALSE(guard("file:///etc/hostname"));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(window->calls_starting("navigate").size(), 1u);
}

TEST_F(NavigationGuard, NeverWaitsForAGatewayThatDoesNotAnswer) {
  std::optional<test::TestHttpServer> gateway;
  gateway.emplace(test::ScriptedAnswer{.silent = true});
  start(gateway->url(""));
  auto window = open_main();
  auto started = std::chrono::steady_clock::now();
  for (int n = 0; n < 5; ++n) EXPECT_FALSE(guard("https://select.trevani.invalid/start?app=" + std::to_string(n)));
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(200));
  // Each click is a run of its own, all waiting at once.
  ASSERT_TRUE(eventually([&] { return gateway->requests().size() == 5; }));
  gateway.reset();  // the runs fail now and report it before the test ends
  ASSERT_TRUE(eventually([&] { return window->calls_starting("eval").size() == 5; }));
}

TEST_F(NavigationGuard, WithoutCoreOnlyTheSchemeDecides) {
  auto bare = make_fake_app();
  EXPECT_TRUE(guard_navigation(bare, *net::Url::parse("https://host/x")));
  EXPECT_FALSE(guard_navigation(bare, *net::Url::parse("mailto:a@b.c")));
}

}  // namespace
}  // namespace trevani::testing
