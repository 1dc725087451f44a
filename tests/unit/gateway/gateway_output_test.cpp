#include "gateway/gateway_output.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <thread>

namespace trevani {
namespace {

using namespace std::chrono_literals;

std::chrono::steady_clock::time_point in(std::chrono::milliseconds ms) {
  return std::chrono::steady_clock::now() + ms;
}

TEST(LineChannel, DeliversInOrderThenReportsTheEnd) {
  auto channel = make_line_channel();
  EXPECT_TRUE(channel.sender.send("a"));
  EXPECT_TRUE(channel.sender.send("b"));
  { LineSender gone = std::move(channel.sender); }
  EXPECT_EQ(channel.receiver.receive(), "a");
  auto b = channel.receiver.receive_until(in(10ms));
  EXPECT_EQ(b.outcome, LineReceiver::Outcome::line);
  EXPECT_EQ(b.line, "b");
  EXPECT_EQ(channel.receiver.receive_until(in(10ms)).outcome, LineReceiver::Outcome::closed);
  EXPECT_EQ(channel.receiver.receive(), std::nullopt);
}

TEST(LineChannel, WaitEndsAtTheDeadline) {
  auto channel = make_line_channel();
  auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(channel.receiver.receive_until(in(100ms)).outcome, LineReceiver::Outcome::timed_out);
  EXPECT_GE(std::chrono::steady_clock::now() - started, 100ms);
}

TEST(LineChannel, WakesTheReceiverFromAnotherThread) {
  auto channel = make_line_channel();
  std::thread writer([sender = std::move(channel.sender)]() mutable {
    std::this_thread::sleep_for(50ms);
    sender.send("late");
  });
  auto got = channel.receiver.receive_until(in(5000ms));
  EXPECT_EQ(got.line, "late");
  EXPECT_EQ(channel.receiver.receive_until(in(5000ms)).outcome, LineReceiver::Outcome::closed);
  writer.join();
}

TEST(LineChannel, SendFailsOnceTheReceiverIsGone) {
  auto channel = make_line_channel();
  EXPECT_TRUE(channel.sender.send("kept"));
  { LineReceiver gone = std::move(channel.receiver); }
  EXPECT_FALSE(channel.sender.send("lost"));
}

TEST(ErrorLines, KeepsTheLastTwentyJoined) {
  ErrorLines lines;
  EXPECT_EQ(lines.joined(), "");
  lines.append("");
  lines.append("x");
  EXPECT_EQ(lines.joined(), "\nx");
  for (int i = 0; i < 30; ++i) lines.append(std::to_string(i));
  std::string expected = "10";
  for (int i = 11; i < 30; ++i) expected += "\n" + std::to_string(i);
  EXPECT_EQ(lines.joined(), expected);
}

std::vector<std::string> lines_of(const std::string& bytes) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  std::thread writer([&] {
    (void)!write(fds[1], bytes.data(), bytes.size());
    close(fds[1]);
  });
  std::vector<std::string> lines;
  read_lines(fds[0], [&](std::string line) {
    lines.push_back(std::move(line));
    return true;
  });
  writer.join();
  close(fds[0]);
  return lines;
}

TEST(ReadLines, SplitsAtLineFeedsAndStopsAtBadUtf8) {
  using Lines = std::vector<std::string>;
  EXPECT_EQ(lines_of("a\nb\r\n\nc"), (Lines{"a", "b", "", "c"}));
  EXPECT_EQ(lines_of("a\r\r\nlast\r"), (Lines{"a\r", "last\r"}));
  EXPECT_EQ(lines_of("中文\nok\n\xff\nnever\n"), (Lines{"中文", "ok"}));
  std::string long_line(20000, 'x');
  EXPECT_EQ(lines_of(long_line + "\n" + long_line), (Lines{long_line, long_line}));
  EXPECT_EQ(lines_of(""), Lines{});
}

TEST(ReadLines, StopsWhenTheConsumerSaysSo) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(write(fds[1], "1\n2\n3\n", 6), 6);
  close(fds[1]);
  std::vector<std::string> seen;
  read_lines(fds[0], [&](std::string line) {
    seen.push_back(line);
    return seen.size() < 2;
  });
  close(fds[0]);
  EXPECT_EQ(seen, (std::vector<std::string>{"1", "2"}));
}

}  // namespace
}  // namespace trevani
