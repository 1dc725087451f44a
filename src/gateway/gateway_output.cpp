#include "gateway/gateway_output.h"

#include <unistd.h>

#include <cerrno>
#include <condition_variable>

#include "base/text.h"
#include "gateway/boot_log.h"

namespace trevani {

namespace detail {
struct LineQueue {
  std::mutex lock;  // guards the three fields below
  std::condition_variable arrived;
  std::deque<std::string> lines;
  bool sender_alive = true;
  bool receiver_alive = true;
};
}  // namespace detail

LineChannel make_line_channel() {
  auto queue = std::make_shared<detail::LineQueue>();
  return LineChannel{LineSender(queue), LineReceiver(queue)};
}

void LineSender::close() {
  if (!queue_) return;
  {
    std::lock_guard guard(queue_->lock);
    queue_->sender_alive = false;
  }
  queue_->arrived.notify_all();
  queue_.reset();
}

LineSender& LineSender::operator=(LineSender&& other) noexcept {
  if (this != &other) {
    close();
    queue_ = std::move(other.queue_);
  }
  return *this;
}

LineSender::~LineSender() { close(); }

bool LineSender::send(std::string line) {
  if (!queue_) return false;
  {
    std::lock_guard guard(queue_->lock);
    if (!queue_->receiver_alive) return false;
    queue_->lines.push_back(std::move(line));
  }
  queue_->arrived.notify_one();
  return true;
}

void LineReceiver::close() {
  if (!queue_) return;
  {
    std::lock_guard guard(queue_->lock);
    queue_->receiver_alive = false;
    queue_->lines.clear();
  }
  queue_.reset();
}

LineReceiver& LineReceiver::operator=(LineReceiver&& other) noexcept {
  if (this != &other) {
    close();
    queue_ = std::move(other.queue_);
  }
  return *this;
}

LineReceiver::~LineReceiver() { close(); }

std::optional<std::string> LineReceiver::receive() {
  auto received = receive_until(std::chrono::steady_clock::time_point::max());
  if (received.outcome != Outcome::line) return std::nullopt;
  return std::move(received.line);
}

LineReceiver::Received LineReceiver::receive_until(std::chrono::steady_clock::time_point deadline) {
  if (!queue_) return {Outcome::closed, {}};
  std::unique_lock guard(queue_->lock);
  auto ready = [&] { return !queue_->lines.empty() || !queue_->sender_alive; };
  if (deadline == std::chrono::steady_clock::time_point::max()) {
    queue_->arrived.wait(guard, ready);
  } else if (!queue_->arrived.wait_until(guard, deadline, ready)) {
    return {Outcome::timed_out, {}};
  }
  if (queue_->lines.empty()) return {Outcome::closed, {}};
  std::string line = std::move(queue_->lines.front());
  queue_->lines.pop_front();
  return {Outcome::line, std::move(line)};
}

void ErrorLines::append(std::string line) {
  std::lock_guard guard(lock_);
  lines_.push_back(std::move(line));
  if (lines_.size() > kept) lines_.pop_front();
}

std::string ErrorLines::joined() const {
  std::lock_guard guard(lock_);
  std::string out;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (i > 0) out += "\n";
    out += lines_[i];
  }
  return out;
}

void ErrorLines::mark_ended() {
  {
    std::lock_guard guard(lock_);
    ended_ = true;
  }
  changed_.notify_all();
}

bool ErrorLines::wait_ended(std::chrono::milliseconds limit) const {
  std::unique_lock guard(lock_);
  return changed_.wait_for(guard, limit, [&] { return ended_; });
}

void read_lines(int fd, const std::function<bool(std::string)>& on_line) {
  char buffer[8192];
  std::string line;
  auto deliver = [&](bool at_newline) {
    if (at_newline && line.ends_with('\r')) line.pop_back();
    if (!is_valid_utf8(line)) return false;
    return on_line(std::exchange(line, {}));
  };
  while (true) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return;
    if (n == 0) break;
    std::string_view piece(buffer, static_cast<std::size_t>(n));
    for (auto end = piece.find('\n'); end != std::string_view::npos; end = piece.find('\n')) {
      line.append(piece.substr(0, end));
      piece.remove_prefix(end + 1);
      if (!deliver(true)) return;
    }
    line.append(piece);
  }
  // A last piece without its "\n" keeps a "\r" at its end.
  if (!line.empty()) deliver(false);
}

void pump_gateway_stdout(platform::Fd out, LineSender sender) {
  read_lines(out.get(), [&](std::string line) { return sender.send(std::move(line)); });
  // Dropping the pipe and the sender here tells the receiver the stream ended.
}

void pump_gateway_stderr(platform::Fd err, std::shared_ptr<ErrorLines> lines) {
  read_lines(err.get(), [&](std::string line) {
    write_boot_log("网关 " + line);
    lines->append(std::move(line));
    return true;
  });
  err.reset();
  lines->mark_ended();
}

}  // namespace trevani
