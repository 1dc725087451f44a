/*
 * Plays scripted HTTP answers to clients on the loopback interface, using plain sockets and one
 * thread per connection. The constructor opens the listening socket and starts an acceptor thread,
 * which hands each accepted socket to a new thread; that thread reads the request, records it,
 * asks the handler for an answer and sends it. Stopping works through a pipe: the destructor
 * writes one byte that nothing reads, so the pipe stays readable and each later poll on it returns
 * at once. The mutex covers just the two lists; the descriptors and the port are set before the
 * acceptor starts.
 */
#include "support/http_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace trevani::test {
namespace {

constexpr auto io_limit = std::chrono::seconds(10);
constexpr std::size_t max_request = 1 << 20;

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

const char* reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
  }
}

}  // namespace

// Stored names are already in lower case, so lowering the argument makes the lookup ignore case;
// with duplicates the first one sent wins.
std::optional<std::string> SeenRequest::header(std::string_view name) const {
  for (const auto& [key, value] : headers)
    if (key == lower(name)) return value;
  return std::nullopt;
}

struct TestHttpServer::State {
  Handler handler;
  int listen_fd = -1;
  int wake_read = -1, wake_write = -1;  // readable once the server stops
  std::uint16_t port = 0;
  std::thread acceptor;

  mutable std::mutex lock;  // guards connections and seen
  std::vector<std::thread> connections;
  std::vector<SeenRequest> seen;

  // Waits until fd is readable (false: the server stopped or the limit
  // passed). With fd < 0 it only waits for the stop.
  bool wait_readable(int fd, std::chrono::milliseconds limit) const {
    pollfd fds[2] = {{wake_read, POLLIN, 0}, {fd, POLLIN, 0}};
    nfds_t count = fd < 0 ? 1 : 2;
    while (true) {
      int rc = poll(fds, count, static_cast<int>(limit.count()));
      if (rc < 0 && errno == EINTR) continue;
      // Stop wins even if fd is readable too. A hang-up or error on fd also counts as readable,
      // and the read that follows reports it.
      return rc > 0 && !fds[0].revents;
    }
  }
  void wait_for_stop() const { wait_readable(-1, std::chrono::hours(1)); }
  bool stopped() const {
    pollfd wake{wake_read, POLLIN, 0};
    return poll(&wake, 1, 0) > 0;
  }
  // Sleeps, cut short when the server stops.
  void pause(std::chrono::milliseconds length) const {
    pollfd wake{wake_read, POLLIN, 0};
    // A negative timeout would make poll wait without limit, hence the check.
    if (length.count() > 0) poll(&wake, 1, static_cast<int>(length.count()));
  }

  std::optional<SeenRequest> read_request(int fd) const;
  void write_answer(int fd, const ScriptedAnswer& answer) const;
  void serve(int fd);
  void accept_loop();
};

std::optional<SeenRequest> TestHttpServer::State::read_request(int fd) const {
  std::string data;
  char buffer[16384];
  std::size_t head_end;
  auto read_more = [&] {
    if (!wait_readable(fd, io_limit)) return false;
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) return false;
    data.append(buffer, static_cast<std::size_t>(n));
    return data.size() <= max_request;
  };
  // Searching all the data again each time finds a blank line that was split across two reads.
  while ((head_end = data.find("\r\n\r\n")) == std::string::npos)
    if (!read_more()) return std::nullopt;

  SeenRequest request;
  // A view into data, so it must not be used once read_more appends body bytes, which may move the
  // buffer.
  std::string_view head(data.data(), head_end);
  auto line_end = head.find("\r\n");
  std::string_view first = head.substr(0, line_end);
  // The target lies between the first and last space: in "GET /a HTTP/1.1" these are at 3 and 6,
  // giving two characters from 4. A line with fewer than two spaces is rejected.
  auto space1 = first.find(' '), space2 = first.rfind(' ');
  if (space1 == std::string_view::npos || space2 <= space1) return std::nullopt;
  request.method = first.substr(0, space1);
  request.target = first.substr(space1 + 1, space2 - space1 - 1);
  std::size_t length = 0;
  while (line_end != std::string_view::npos) {
    head.remove_prefix(line_end + 2);
    line_end = head.find("\r\n");
    std::string_view line = head.substr(0, line_end);
    auto colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    auto& [name, value] = request.headers.emplace_back(lower(trim(line.substr(0, colon))),
                                                       std::string(trim(line.substr(colon + 1))));
    if (name == "content-length") length = std::stoul(value);
  }
  // Steps over the four bytes that end the head. Without a Content-Length the length stays 0 and
  // the body is empty; bytes beyond the stated length are dropped.
  std::size_t body_start = head_end + 4;
  while (data.size() < body_start + length)
    if (!read_more()) return std::nullopt;
  request.body = data.substr(body_start, length);
  return request;
}

void TestHttpServer::State::write_answer(int fd, const ScriptedAnswer& answer) const {
  auto send_all = [&](std::string_view bytes) {
    while (!bytes.empty()) {
      // send may take only part of the bytes, so the loop goes on with the rest. MSG_NOSIGNAL
      // turns a closed peer into an error return instead of a SIGPIPE, which by default ends the
      // process.
      ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  };
  if (answer.raw) {
    send_all(*answer.raw);
    return;
  }
  std::string head = "HTTP/1.1 " + std::to_string(answer.status) + " " + reason(answer.status) + "\r\n";
  for (const auto& [name, value] : answer.headers) head += name + ": " + value + "\r\n";
  if (answer.send_length)
    head += "Content-Length: " + answer.length_text.value_or(std::to_string(answer.body.size())) + "\r\n";
  head += "Connection: close\r\n\r\n";
  if (!send_all(head)) return;
  std::string_view body = answer.body;
  // A 10-byte body with chunk_size 4 goes out as 4, 4 and 2 bytes with two pauses; none follows
  // the last piece.
  std::size_t piece = answer.chunk_size ? answer.chunk_size : body.size();
  while (!body.empty() && !stopped()) {
    std::size_t n = std::min(piece, body.size());
    if (!send_all(body.substr(0, n))) return;
    body.remove_prefix(n);
    if (!body.empty()) pause(answer.chunk_pause);
  }
}

void TestHttpServer::State::serve(int fd) {
  timeval send_limit{static_cast<time_t>(io_limit.count()), 0};
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &send_limit, sizeof send_limit);
  if (auto request = read_request(fd)) {
    {
      // Recorded before the answer goes out, so a client that has its answer finds the request in
      // requests(). The lock is released before the handler runs, so a handler may call requests()
      // itself.
      std::lock_guard guard(lock);
      seen.push_back(*request);
    }
    ScriptedAnswer answer = handler(*request);
    if (answer.silent) {
      wait_for_stop();
    } else {
      pause(answer.delay);
      if (!stopped()) write_answer(fd, answer);
      if (answer.keep_open) wait_for_stop();
    }
  }
  ::shutdown(fd, SHUT_WR);
  ::close(fd);
}

void TestHttpServer::State::accept_loop() {
  while (wait_readable(listen_fd, std::chrono::hours(1))) {
    int fd = ::accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    std::lock_guard guard(lock);
    connections.emplace_back([this, fd] { serve(fd); });
  }
}

TestHttpServer::TestHttpServer(Handler handler) : state_(std::make_shared<State>()) {
  state_->handler = std::move(handler);
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
  state_->wake_read = pipe_fds[0], state_->wake_write = pipe_fds[1];
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  // The port is still 0 here, which lets the kernel choose a free one; getsockname then writes the
  // choice back into address.
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
      ::listen(fd, 64) != 0 || ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0)
    throw std::runtime_error("test server cannot listen");
  state_->listen_fd = fd;
  state_->port = ntohs(address.sin_port);
  // Started last because the thread reads the descriptors without the lock. It holds a plain
  // pointer, so the state must live until the destructor has joined it.
  state_->acceptor = std::thread([state = state_.get()] { state->accept_loop(); });
}

TestHttpServer::TestHttpServer(ScriptedAnswer answer)
    : TestHttpServer(Handler([answer](const SeenRequest&) { return answer; })) {}

TestHttpServer::~TestHttpServer() {
  char byte = 1;
  (void)!::write(state_->wake_write, &byte, 1);
  // Joined first, so no connection can be added after the swap below.
  state_->acceptor.join();
  std::vector<std::thread> connections;
  {
    std::lock_guard guard(state_->lock);
    connections.swap(state_->connections);
  }
  // Joined without the lock, since a connection thread may still need it to record its request.
  // The descriptors are closed afterwards because these threads poll the pipe.
  for (auto& connection : connections) connection.join();
  ::close(state_->listen_fd);
  ::close(state_->wake_read);
  ::close(state_->wake_write);
}

std::uint16_t TestHttpServer::port() const { return state_->port; }

std::string TestHttpServer::url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(state_->port) + std::string(path);
}

std::vector<SeenRequest> TestHttpServer::requests() const {
  std::lock_guard guard(state_->lock);
  return state_->seen;
}

}  // namespace trevani::test
