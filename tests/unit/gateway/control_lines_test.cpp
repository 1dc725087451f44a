#include "gateway/control_lines.h"

#include <unistd.h>

#include <atomic>
#include <set>
#include <thread>

#include "support/http_server.h"
#include "support/shell_fixture.h"
#include "support/wait.h"

namespace trevani::testing {
namespace {

using namespace std::chrono_literals;

const std::string refresh_eval =
    "eval window.dispatchEvent && window.dispatchEvent(new Event('chat:refresh'))";

class ControlLineDispatcher : public ShellFixture {
 protected:
  void SetUp() override {
    ShellFixture::SetUp();
    core_ = start(gateway_.url(""));
    core_->upstream.set("https://before");
  }

  // Runs the dispatcher on its own thread, as open_main_window does.
  void run(LineReceiver receiver) {
    dispatcher_ = std::thread([this, receiver = std::move(receiver)]() mutable {
      dispatch_gateway_lines(std::move(receiver), app());
      ended_ = true;
    });
  }

  // The dispatcher must end by itself once the channel closes.
  bool ends() {
    bool ended = eventually([&] { return ended_.load(); });
    if (ended) dispatcher_.join();
    return ended;
  }

  void TearDown() override {
    if (dispatcher_.joinable()) dispatcher_.detach();  // already failed; do not hang
  }

  std::vector<test::SeenRequest> picked() const {
    std::vector<test::SeenRequest> found;
    for (auto& request : gateway_.requests())
      if (request.target == "/local/workspace/picked") found.push_back(request);
    return found;
  }

  test::TestHttpServer gateway_{test::ScriptedAnswer{
      .body = R"({"data":{"DefaultOrigin":"https://d","Origins":[{"origin":"https://o"}]}})"}};
  std::shared_ptr<Core> core_;
  std::thread dispatcher_;
  std::atomic<bool> ended_{false};
};

TEST_F(ControlLineDispatcher, CarriesOutTheKnownLinesInOrderAndEndsWithTheChannel) {
  auto window = open_main();
  fake().answer_folders({std::string("/home/u/one"), std::nullopt});
  auto channel = make_line_channel();
  run(std::move(channel.receiver));
  for (std::string line : {"trevani-refresh", "trevani-refresh ", "TREVANI-REFRESH", " trevani-refresh",
                           "trevani-refresh\r", "trevani-navigate", "trevani-navigate  https://chat.example/c ",
                           "trevani-pick-dir  id-1 ", "trevani-pick-dir req\"2\\\r3", "trevani-pick-dir  \t ",
                           "trevani-ready http://127.0.0.1:1", "", "trevani-navigate "})
    ASSERT_TRUE(channel.sender.send(line));
  { LineSender gone = std::move(channel.sender); }
  ASSERT_TRUE(ends());

  auto calls = window->calls();
  ASSERT_EQ(calls.size(), 5u) << ::testing::PrintToString(calls);
  EXPECT_EQ(calls[0], refresh_eval);
  EXPECT_EQ(calls[1].rfind("cookie trevani_token=", 0), 0u);
  EXPECT_EQ(calls[2].rfind("navigate " + gateway_.url("/c?__trevani="), 0), 0u) << calls[2];
  EXPECT_EQ(calls[3].rfind("cookie trevani_token=", 0), 0u);
  EXPECT_EQ(calls[4], "navigate " + gateway_.url("/local/mode"));
  EXPECT_TRUE(core_->mode_select);
  EXPECT_EQ(core_->upstream.get(), "");
  EXPECT_EQ(core_->origins.get(), Json::parse(R"([{"origin":"https://o"}])"));

  // Two accepted requests: two dialogs, two posts, each with its own id.
  ASSERT_TRUE(eventually([&] { return picked().size() == 2; }));
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(fake().folder_dialogs().size(), 2u);
  std::set<std::string> bodies;
  for (auto& request : picked()) bodies.insert(request.body);
  // Which thread got which answer is up to the scheduler.
  std::set<std::string> one_way = {R"({"id":"id-1","path":"/home/u/one"})", R"({"id":"req\"2\\\r3","path":""})"};
  std::set<std::string> other_way = {R"({"id":"id-1","path":""})", R"({"id":"req\"2\\\r3","path":"/home/u/one"})"};
  EXPECT_TRUE(bodies == one_way || bodies == other_way) << ::testing::PrintToString(bodies);
}

TEST_F(ControlLineDispatcher, HugeAndBinaryLinesAreDroppedAndTheNextOneStillCounts) {
  auto window = open_main();
  auto channel = make_line_channel();
  run(std::move(channel.receiver));
  std::string huge(16u << 20, 'x');
  ASSERT_TRUE(channel.sender.send(huge));
  ASSERT_TRUE(channel.sender.send("trevani-navigate https://chat.example/" + std::string(3u << 20, 'a')));
  ASSERT_TRUE(channel.sender.send(std::string("trevani-refresh\0", 16)));
  ASSERT_TRUE(channel.sender.send(std::string("\0\x01\x1b[2J\x7f", 8)));
  ASSERT_TRUE(channel.sender.send("trevani-pick-dir " + std::string(1000, ' ')));
  for (int n = 0; n < 20000; ++n) ASSERT_TRUE(channel.sender.send(n % 1000 ? "noise" : "trevani-refresh"));
  { LineSender gone = std::move(channel.sender); }
  ASSERT_TRUE(ends());

  EXPECT_EQ(window->calls_starting("eval").size(), 20u);
  auto navigations = window->calls_starting("navigate");
  ASSERT_EQ(navigations.size(), 1u);  // the long target, carried onto the gateway
  EXPECT_EQ(navigations[0].rfind("navigate " + gateway_.url("/aaaa"), 0), 0u);
  EXPECT_EQ(core_->upstream.get(), "https://chat.example");
  EXPECT_TRUE(fake().folder_dialogs().empty());
}

TEST_F(ControlLineDispatcher, TakesTheGatewaysOutputUntilALineThatIsNotUtf8) {
  auto window = open_main();
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  auto channel = make_line_channel();
  std::thread reader([fd = fds[0], sender = std::move(channel.sender)]() mutable {
    pump_gateway_stdout(platform::Fd(fd), std::move(sender));
  });
  run(std::move(channel.receiver));
  std::string bytes = "trevani-refresh\r\ntrevani-refresh\n\xc3\x28 bad\ntrevani-refresh\n";
  ASSERT_EQ(write(fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  // The reader stops at the bad line, which closes the channel and ends the dispatcher
  // although the gateway's end of the pipe is still open.
  ASSERT_TRUE(ends());
  reader.join();
  close(fds[1]);
  EXPECT_EQ(window->calls(), (std::vector<std::string>{refresh_eval, refresh_eval}));
}

TEST_F(ControlLineDispatcher, WithoutMainWindowOnlyCoreChangesAndPickersStillPost) {
  auto channel = make_line_channel();
  run(std::move(channel.receiver));
  ASSERT_TRUE(channel.sender.send("trevani-refresh"));
  ASSERT_TRUE(channel.sender.send("trevani-navigate https://t.example/x"));
  ASSERT_TRUE(channel.sender.send("trevani-pick-dir lone"));
  { LineSender gone = std::move(channel.sender); }
  ASSERT_TRUE(ends());
  EXPECT_FALSE(core_->mode_select);
  EXPECT_EQ(core_->upstream.get(), "https://t.example");
  ASSERT_TRUE(eventually([&] { return picked().size() == 1; }));
  EXPECT_EQ(picked()[0].body, R"({"id":"lone","path":""})");
  auto dialogs = fake().folder_dialogs();
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].title, "选择工作目录");
  EXPECT_FALSE(dialogs[0].owner.has_value());
}

}  // namespace
}  // namespace trevani::testing
