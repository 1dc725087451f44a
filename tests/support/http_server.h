#pragma once
// A tiny scripted HTTP/1.1 server on 127.0.0.1 for tests. Every connection
// reads one request, gets one scripted answer and is closed (Connection:
// close). Each connection has its own thread; the destructor wakes and joins
// them all, so a test never leaves a thread behind.
//
//   TestHttpServer server(ScriptedAnswer{.status = 404, .body = "gone"});
//   http_get(server.url("/dist/x.tar.xz"));
//   EXPECT_EQ(server.requests().at(0).target, "/dist/x.tar.xz");

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace trevani::test {

struct SeenRequest {
  std::string method;
  std::string target;                                        // path and query, as sent
  std::vector<std::pair<std::string, std::string>> headers;  // names in lower case
  std::string body;

  std::optional<std::string> header(std::string_view name) const;
};

struct ScriptedAnswer {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  /// "Content-Length" is the body's size unless length_text says otherwise
  /// (claim more than is sent to cut the body short, or send "+12", "abc");
  /// send_length = false sends no such header (the body then ends at close).
  bool send_length = true;
  std::optional<std::string> length_text;
  /// The body goes out in pieces of chunk_size bytes (0: one piece), with
  /// chunk_pause between pieces.
  std::size_t chunk_size = 0;
  std::chrono::milliseconds chunk_pause{0};
  /// Pause before anything is written.
  std::chrono::milliseconds delay{0};
  /// Written as-is in place of a formed answer (garbage, odd framing; "" closes at once).
  std::optional<std::string> raw;
  /// Never answer: hold the connection open and silent until the server stops.
  bool silent = false;
  /// After the answer, hold the connection open instead of closing it.
  bool keep_open = false;
};

class TestHttpServer {
 public:
  using Handler = std::function<ScriptedAnswer(const SeenRequest&)>;

  /// Listens on 127.0.0.1 at a free port; handler runs on connection threads.
  explicit TestHttpServer(Handler handler);
  /// Gives every request the same answer.
  explicit TestHttpServer(ScriptedAnswer answer);
  ~TestHttpServer();
  TestHttpServer(const TestHttpServer&) = delete;
  TestHttpServer& operator=(const TestHttpServer&) = delete;

  std::uint16_t port() const;
  /// "http://127.0.0.1:<port>" followed by path.
  std::string url(std::string_view path = "/") const;
  /// Every request read so far, in arrival order.
  std::vector<SeenRequest> requests() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace trevani::test
