#pragma once
// The gateway's two output streams: the line channel that carries standard
// output, the list of its last standard-error lines, and the reader bodies.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/fd.h"

namespace trevani {

namespace detail {
struct LineQueue;
}

/// The writing end of an unbounded line channel (one sender, one receiver).
/// Dropping it tells the receiver that no more lines will come.
class LineSender {
 public:
  LineSender() = default;
  explicit LineSender(std::shared_ptr<detail::LineQueue> queue) : queue_(std::move(queue)) {}
  LineSender(LineSender&&) noexcept = default;
  LineSender& operator=(LineSender&& other) noexcept;
  ~LineSender();

  /// Queues the line; false (and the line is lost) when the receiver is gone.
  bool send(std::string line);

 private:
  void close();
  std::shared_ptr<detail::LineQueue> queue_;
};

/// The reading end. Dropping it makes every later send fail.
class LineReceiver {
 public:
  enum class Outcome { line, timed_out, closed };
  struct Received {
    Outcome outcome;
    std::string line;  // for Outcome::line
  };

  LineReceiver() = default;
  explicit LineReceiver(std::shared_ptr<detail::LineQueue> queue) : queue_(std::move(queue)) {}
  LineReceiver(LineReceiver&&) noexcept = default;
  LineReceiver& operator=(LineReceiver&& other) noexcept;
  ~LineReceiver();

  /// The next line, waiting as long as it takes; nothing once the sender is
  /// gone and every line has been taken.
  std::optional<std::string> receive();
  /// The next line, waiting at most until the deadline.
  Received receive_until(std::chrono::steady_clock::time_point deadline);

 private:
  void close();
  std::shared_ptr<detail::LineQueue> queue_;
};

struct LineChannel {
  LineSender sender;
  LineReceiver receiver;
};
LineChannel make_line_channel();

/// The last lines the gateway wrote to standard error, oldest first, under
/// their own lock. Also says when the stream has ended.
class ErrorLines {
 public:
  static constexpr std::size_t kept = 20;

  void append(std::string line);
  /// The lines joined by "\n".
  std::string joined() const;
  void mark_ended();
  /// Waits until the stream has ended, at most for the limit; true when it has.
  bool wait_ended(std::chrono::milliseconds limit) const;

 private:
  mutable std::mutex lock_;  // guards lines_ and ended_
  mutable std::condition_variable changed_;
  std::deque<std::string> lines_;
  bool ended_ = false;
};

/// Reads the descriptor through an 8192-byte buffer, one line at a time: a
/// line ends at "\n", which is removed with a "\r" just before it; a last
/// piece without "\n" is a line too. Stops at the end, at a read error, at a
/// line that is not valid UTF-8 (not delivered), or when on_line says false.
void read_lines(int fd, const std::function<bool(std::string)>& on_line);

/// Body of the standard-output reader thread: every line onto the channel.
void pump_gateway_stdout(platform::Fd out, LineSender sender);

/// Body of the standard-error reader thread: every line to the boot log
/// ("网关 {}") and the list.
void pump_gateway_stderr(platform::Fd err, std::shared_ptr<ErrorLines> lines);

}  // namespace trevani
