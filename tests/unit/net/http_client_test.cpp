/*
 * Runs http_send against a local server with scripted answers and checks the response, the
 * callbacks and the error texts. An HttpRequest carries the address, limits and switches; the
 * result is either a response or a text from libcurl. A body goes to on_chunk when that is set and
 * otherwise into the response, and on_headers is called before it with the announced length. Tests
 * that expect a failure set short timeouts where the server would stall.
 */
#include "net/http_client.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "support/http_server.h"
#include "support/scoped_env.h"

namespace trevani::net {
namespace {

using namespace std::chrono_literals;
using test::ScriptedAnswer;
using test::TestHttpServer;

HttpRequest get(std::string url) {
  HttpRequest request;
  request.url = std::move(url);
  // Bounds each test's wait; tests of stalling servers lower it further.
  request.total_timeout = 10s;
  return request;
}

TEST(HttpClient, GetsStatusHeadersAndBody) {
  TestHttpServer server(ScriptedAnswer{.status = 200, .headers = {{"X-Thing", "  a b  "}}, .body = "hello"});
  auto request = get(server.url("/p?q=1"));
  // libcurl takes a header given as a name and colon with nothing after it as a wish to remove it,
  // so an empty value needs its own form to reach the server.
  request.headers = {{"X-Trevani-Token", "abc"}, {"X-Empty", ""}};
  auto response = http_send(request);
  ASSERT_TRUE(response) << response.error();
  EXPECT_EQ(response->status, 200);
  EXPECT_EQ(response->body, "hello");
  // Names are looked up without regard to case, and the spaces around the value are trimmed.
  EXPECT_EQ(response->header("x-thing"), "a b");
  EXPECT_EQ(response->header("content-length"), "5");
  EXPECT_EQ(response->final_url, server.url("/p?q=1"));
  EXPECT_FALSE(response->redirected_from);
  auto seen = server.requests().at(0);
  EXPECT_EQ(seen.method, "GET");
  EXPECT_EQ(seen.target, "/p?q=1");
  EXPECT_EQ(seen.header("x-trevani-token"), "abc");
  EXPECT_EQ(seen.header("x-empty"), "");
}

TEST(HttpClient, PostsTheBodyWithoutExpectRoundTrip) {
  TestHttpServer server(ScriptedAnswer{.status = 201, .body = "{}"});
  auto request = get(server.url("/local/mode"));
  request.method = "POST";
  request.headers = {{"Content-Type", "application/json"}};
  // For larger bodies libcurl may first send "Expect: 100-continue" and wait for the server's
  // consent; the check below makes sure that it does not.
  request.body = std::string(5000, 'x');
  auto response = http_send(request);
  ASSERT_TRUE(response) << response.error();
  EXPECT_EQ(response->status, 201);
  auto seen = server.requests().at(0);
  EXPECT_EQ(seen.method, "POST");
  EXPECT_EQ(seen.body, std::string(5000, 'x'));
  EXPECT_EQ(seen.header("content-type"), "application/json");
  EXPECT_FALSE(seen.header("expect"));
}

TEST(HttpClient, ErrorStatusIsAResponseUnlessAskedToFail) {
  TestHttpServer server(ScriptedAnswer{.status = 404, .body = "missing"});
  auto request = get(server.url("/x"));
  auto response = http_send(request);
  ASSERT_TRUE(response);
  EXPECT_EQ(response->status, 404);
  EXPECT_EQ(response->body, "missing");

  // Turns the same 404 from a response into an error. The body is then not delivered either, so
  // the callback must stay silent.
  request.fail_on_error_status = true;
  bool chunk_seen = false;
  request.on_chunk = [&](std::string_view, std::optional<std::uint64_t>) { return chunk_seen = true; };
  response = http_send(request);
  ASSERT_FALSE(response);
  EXPECT_EQ(response.error(), "HTTP response code said error: The requested URL returned error: 404");
  EXPECT_FALSE(chunk_seen);
}

TEST(HttpClient, ReadsOnlyTheBodyOfASuccessWhenAsked) {
  // Each failure answer still has to give a response with its status and headers. The large body
  // of /gone is sent in many pieces, so refusing it must not turn into a transfer error.
  TestHttpServer server([](const test::SeenRequest& seen) {
    if (seen.target == "/gone")
      return ScriptedAnswer{.status = 404,
                            .headers = {{"X-Why", "gone"}},
                            .body = std::string(300000, 'x'),
                            .chunk_size = 4096};
    if (seen.target == "/moved")
      return ScriptedAnswer{.status = 302, .headers = {{"Location", "/fine"}}, .body = "moved"};
    if (seen.target == "/empty") return ScriptedAnswer{.status = 500};
    return ScriptedAnswer{.body = "fine"};
  });
  struct Case {
    const char* path;
    long status;
    std::string chunks;
  };
  // For /moved just the final answer's body counts; the text "moved" that came with the redirect
  // must not reach the callback.
  const Case cases[] = {
      {"/gone", 404, ""}, {"/empty", 500, ""}, {"/fine", 200, "fine"}, {"/moved", 200, "fine"}};
  for (const auto& c : cases) {
    auto request = get(server.url(c.path));
    request.body_only_on_success = true;
    std::string chunks;
    request.on_chunk = [&](std::string_view chunk, std::optional<std::uint64_t>) {
      chunks += chunk;
      return true;
    };
    auto response = http_send(request);
    ASSERT_TRUE(response) << c.path << ": " << response.error();
    EXPECT_EQ(response->status, c.status) << c.path;
    EXPECT_EQ(chunks, c.chunks) << c.path;
    // Empty for the successes too, because a request with on_chunk gets its body through the
    // callback.
    EXPECT_EQ(response->body, "") << c.path;
  }
  auto request = get(server.url("/gone"));
  request.body_only_on_success = true;
  auto response = http_send(request);
  ASSERT_TRUE(response);
  EXPECT_EQ(response->header("x-why"), "gone");
  EXPECT_EQ(response->body, "");
}

TEST(HttpClient, TransportFailuresGiveLibcurlsText) {
  struct Case {
    const char* name;
    ScriptedAnswer answer;
    // A prefix of the error. In the first case 10 bytes are announced and 3 sent, hence "7 bytes
    // remaining". The garbage case has an empty prefix, which fits any text, so for it the check
    // that the error is not empty does the work.
    const char* starts_with;
  } cases[] = {
      {"cut short", {.body = "abc", .length_text = "10"}, "Transferred a partial file: transfer closed with 7 bytes remaining to read"},
      {"no answer at all", {.raw = ""}, "Server returned nothing (no headers, no data)"},
      {"garbage", {.raw = "\x01\x02garbage\r\n\r\n"}, ""},
      {"silent", {.silent = true}, "Timeout was reached"},
      {"slow body", {.body = std::string(100, 'x'), .chunk_size = 10, .chunk_pause = 200ms}, "Timeout was reached"},
  };
  for (auto& c : cases) {
    TestHttpServer server(c.answer);
    auto request = get(server.url("/"));
    // The slow body comes in ten pieces with pauses of 200 ms, about two seconds in all, so the
    // total timeout strikes although data keeps arriving.
    request.total_timeout = 500ms;
    auto started = std::chrono::steady_clock::now();
    auto response = http_send(request);
    auto took = std::chrono::steady_clock::now() - started;
    ASSERT_FALSE(response) << c.name;
    EXPECT_FALSE(response.error().empty()) << c.name;
    EXPECT_TRUE(response.error().starts_with(c.starts_with)) << c.name << ": " << response.error();
    EXPECT_LT(took, 3s) << c.name;
  }
}

TEST(HttpClient, RefusedConnectionNamesTheCause) {
  std::string url;
  {
    // Started just to be given a port; once it is destroyed, nothing listens at that address.
    TestHttpServer server(ScriptedAnswer{});
    url = server.url("/");
  }  // the port is free again
  auto response = http_send(get(url));
  ASSERT_FALSE(response);
  EXPECT_TRUE(response.error().starts_with("Couldn't connect to server")) << response.error();
}

TEST(HttpClient, StreamsChunksWithTheAnnouncedLength) {
  std::string body(300000, 'z');
  // A first byte unlike the rest shows whether the start of the body was lost or came out of
  // order.
  body[0] = 'a';
  struct Case {
    bool send_length;
    std::optional<std::string> length_text;
    // The length handed to each chunk: absent if the server sends none, and 300000 for the text
    // "+300000", whose plus sign is accepted.
    std::optional<std::uint64_t> expected;
  } cases[] = {{true, std::nullopt, 300000}, {false, std::nullopt, std::nullopt}, {true, "+300000", 300000}};
  for (const auto& c : cases) {
    TestHttpServer server(ScriptedAnswer{.body = body, .send_length = c.send_length,
                                         .length_text = c.length_text, .chunk_size = 100000});
    auto request = get(server.url("/"));
    std::string collected;
    std::size_t largest = 0;
    std::vector<std::optional<std::uint64_t>> lengths;
    request.on_chunk = [&](std::string_view chunk, std::optional<std::uint64_t> length) {
      collected.append(chunk);
      largest = std::max(largest, chunk.size());
      lengths.push_back(length);
      return true;
    };
    auto response = http_send(request);
    ASSERT_TRUE(response) << response.error();
    EXPECT_TRUE(response->body.empty());
    EXPECT_EQ(collected, body);
    // The server writes pieces of 100,000 bytes, but the callback gets at most 64 KiB at a time,
    // so a consumer can rely on that bound.
    EXPECT_LE(largest, 65536u);
    for (const auto& length : lengths) EXPECT_EQ(length, c.expected);
  }
}

TEST(HttpClient, ChunkCallbackCanAbort) {
  TestHttpServer server(ScriptedAnswer{.body = std::string(200000, 'x')});
  auto request = get(server.url("/"));
  // Returning false stops the transfer, and libcurl reports this as a failed write.
  request.on_chunk = [](std::string_view, std::optional<std::uint64_t>) { return false; };
  auto response = http_send(request);
  ASSERT_FALSE(response);
  EXPECT_TRUE(response.error().starts_with("Failed writing received data")) << response.error();
}

TEST(HttpClient, RefusesBodiesOverTheLimit) {
  // An announced length can be refused from the headers; without one the limit has to be applied
  // while the body is read. Both give the same error.
  for (bool announced : {true, false}) {
    TestHttpServer server(ScriptedAnswer{.body = std::string(5000, 'x'), .send_length = announced});
    auto request = get(server.url("/"));
    request.max_body = 4096;
    auto response = http_send(request);
    ASSERT_FALSE(response) << announced;
    EXPECT_EQ(response.error(), "Maximum file size exceeded") << announced;
    // The limit is inclusive: a body of exactly 5,000 bytes passes.
    request.max_body = 5000;
    EXPECT_TRUE(http_send(request)) << announced;
  }
}

TEST(HttpClient, FollowsRedirectsAndRemembersTheFirstAddress) {
  std::unique_ptr<TestHttpServer> server;
  server = std::make_unique<TestHttpServer>([&](const test::SeenRequest& seen) {
    if (seen.target == "/old") return ScriptedAnswer{.status = 302, .headers = {{"Location", "/new"}}};
    return ScriptedAnswer{.body = "here"};
  });
  auto request = get(server->url("/old"));
  auto response = http_send(request);
  ASSERT_TRUE(response) << response.error();
  EXPECT_EQ(response->body, "here");
  // final_url is the address that gave the answer, while redirected_from keeps the one first asked
  // for. It is absent when no redirect took place.
  EXPECT_EQ(response->final_url, server->url("/new"));
  EXPECT_EQ(response->redirected_from, server->url("/old"));
  EXPECT_FALSE(response->header("location"));  // headers of the final answer only

  // With following switched off the 302 itself is the response, and its Location header can be
  // read.
  request.follow_redirects = false;
  response = http_send(request);
  ASSERT_TRUE(response);
  EXPECT_EQ(response->status, 302);
  EXPECT_EQ(response->header("location"), "/new");
}

// What the header callback saw, and whether it came before the body.
struct HeadersSeen {
  std::vector<std::optional<std::uint64_t>> calls;
  bool before_body = true;
};

HeadersSeen watch_headers(HttpRequest& request) {
  // The callbacks stay in the caller's request after this function has returned, so they share
  // ownership of the counters and do not refer to locals.
  auto seen = std::make_shared<HeadersSeen>();
  auto chunks = std::make_shared<std::size_t>(0);
  request.on_headers = [seen, chunks](std::optional<std::uint64_t> length) {
    seen->calls.push_back(length);
    // Any chunk counted by now means that the body began before the headers were told.
    if (*chunks) seen->before_body = false;
  };
  // Counts the chunk and then, through the comma, returns true to go on. The result of the request
  // is dropped because several cases end in an error.
  request.on_chunk = [chunks](std::string_view, std::optional<std::uint64_t>) { return ++*chunks, true; };
  (void)http_send(request);
  return *seen;
}

TEST(HttpClient, HeadersOfTheAnswerWithTheBodyAreToldOnceBeforeIt) {
  using Lengths = std::vector<std::optional<std::uint64_t>>;
  struct Case {
    const char* name;
    ScriptedAnswer answer;
    bool fail_on_error;
    // The expected calls with their lengths. An empty list means that no body is to be delivered,
    // so the callback is not made; a list holding nullopt means one call without a known length.
    Lengths told;
    bool body_only_on_success = false;
  } cases[] = {
      {"body", {.body = "abc"}, false, {3}},
      {"no length", {.body = "abc", .send_length = false}, false, {std::nullopt}},
      {"empty body", {.body = ""}, false, {0}},
      {"cut before the body", {.body = "", .length_text = "1000"}, false, {1000}},
      {"interim answer first",
       {.raw = "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"}, false, {2}},
      {"error status, read", {.status = 404, .body = "gone"}, false, {4}},
      {"error status, refused", {.status = 404, .body = "gone"}, true, {}},
      {"error status, body refused", {.status = 404, .body = "gone"}, false, {}, true},
      {"success, body kept", {.body = "ok"}, false, {2}, true},
      {"headers then silence",
       {.raw = "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\n", .keep_open = true}, false, {9}},
  };
  for (auto& c : cases) {
    TestHttpServer server(c.answer);
    auto request = get(server.url("/"));
    // Ends the case whose server falls silent after its headers; the length 9 must have been told
    // before that.
    request.total_timeout = 700ms;
    request.fail_on_error_status = c.fail_on_error;
    request.body_only_on_success = c.body_only_on_success;
    auto seen = watch_headers(request);
    EXPECT_EQ(seen.calls, c.told) << c.name;
    EXPECT_TRUE(seen.before_body) << c.name;
  }
}

TEST(HttpClient, HeadersOfAFollowedRedirectAreNotTold) {
  TestHttpServer server([](const test::SeenRequest& seen) {
    if (seen.target == "/old")
      return ScriptedAnswer{.status = 302, .headers = {{"Location", "/new"}}, .body = "moved!"};
    return ScriptedAnswer{.body = "here"};
  });
  auto request = get(server.url("/old"));
  // 4 is the length of "here". The redirect's own 6 bytes are told just when it is not followed
  // and becomes the answer itself.
  EXPECT_EQ(watch_headers(request).calls, (std::vector<std::optional<std::uint64_t>>{4}));
  request.follow_redirects = false;
  EXPECT_EQ(watch_headers(request).calls, (std::vector<std::optional<std::uint64_t>>{6}));
}

TEST(HttpClient, HttpsOnlyRefusesPlainHttp) {
  TestHttpServer server(ScriptedAnswer{});
  auto request = get(server.url("/"));
  request.https_only = true;
  auto response = http_send(request);
  ASSERT_FALSE(response);
  EXPECT_TRUE(response.error().starts_with("Unsupported protocol")) << response.error();
  // The scheme is refused before anything is sent, so the server has seen no request.
  EXPECT_TRUE(server.requests().empty());
}

TEST(HttpClient, NoProxyIgnoresTheEnvironmentsProxy) {
  TestHttpServer server(ScriptedAnswer{.body = "direct"});
  ScopedEnv proxy("http_proxy", "http://127.0.0.1:9");  // nothing listens on the discard port
  // An exemption in the surrounding environment could cover the local address, and the first
  // request would then go past the proxy and succeed.
  ScopedEnv no_proxy_env("no_proxy", std::nullopt);
  ScopedEnv no_proxy_upper("NO_PROXY", std::nullopt);
  auto request = get(server.url("/"));
  // Shows that the proxy setting takes effect, without which the success below would prove
  // nothing.
  EXPECT_FALSE(http_send(request));
  request.no_proxy = true;
  auto response = http_send(request);
  ASSERT_TRUE(response) << response.error();
  EXPECT_EQ(response->body, "direct");
}

TEST(HttpClient, ConcurrentCallsFromManyThreads) {
  TestHttpServer server(ScriptedAnswer{.body = "ok"});
  std::vector<std::thread> threads;
  // Raised from several threads at once, hence atomic.
  std::atomic<int> good{0};
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&] {
      auto response = http_send(get(server.url("/")));
      if (response && response->body == "ok") ++good;
    });
  // The threads refer to the server and the counter on this stack, so they must be joined before
  // the count is read and the test returns.
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(good.load(), 8);
}

}  // namespace
}  // namespace trevani::net
