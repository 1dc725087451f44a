#include "gateway/gateway_process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "support/noted_processes.h"
#include "support/read_file.h"
#include "support/scoped_env.h"

namespace trevani {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

using test::read_file;

// A stand-in runtime: "node" is a sh script that runs the gateway script with
// sh, so each test's cli.js is a small shell program. The gateway writes its
// pid to a file, and the fixture ends that process by its pid.
class GatewayStart : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "gateway-XXXXXX").string();
    root_ = mkdtemp(pattern.data());
    fs::create_directories(root_ / "node/bin");
    fs::create_directories(root_ / "res/gateway/main");
    std::ofstream(node()) << "#!/bin/sh\n[ \"$1\" = --preserve-symlinks-main ] || exit 9\nexec /bin/sh \"$2\"\n";
    fs::permissions(node(), fs::perms::owner_all);
    profile_.emplace("USERPROFILE", root_.string());
  }
  void TearDown() override {
    test::end_noted_processes(root_ / "pids");
    profile_.reset();
    fs::remove_all(root_);
  }

  fs::path node() const { return root_ / "node/bin/node"; }
  fs::path script() const { return root_ / "res/gateway/main/cli.js"; }
  std::string log() const { return read_file(root_ / ".trevani/logs/boot.log"); }

  /// Writes the gateway script (sh) and starts it with the given limit.
  Result<GatewayReady> start(const std::string& body, std::chrono::milliseconds limit = 5s) {
    return start(body, limit, spawned_);
  }
  Result<GatewayReady> start(const std::string& body, std::chrono::milliseconds limit,
                             SpawnedGateway& spawned) {
    std::ofstream(script()) << "echo $$ >> '" << (root_ / "pids").string() << "'\n" << body << "\n";
    return start_gateway(GatewayLaunch{node(), script(), token}, limit, spawned);
  }

  static void end(GatewayReady& ready) {
    (void)ready.child.terminate();
    (void)ready.child.wait();
  }

  const std::string token = std::string(32, 'a') + std::string(32, '0');
  fs::path root_;
  std::optional<ScopedEnv> profile_;
  SpawnedGateway spawned_;
};

TEST_F(GatewayStart, LinesBeforeTheReadyLineAreLoggedAndLaterOnesQueued) {
  auto ready = start(
      "echo hello\necho 'trevani-ready'\necho ' trevani-ready x'\necho 'TREVANI-READY x'\n"
      "echo 'trevani-ready http://127.0.0.1:8787'\necho after\necho 'second after'\nsleep 30");
  ASSERT_TRUE(ready) << ready.error();
  EXPECT_EQ(ready->base_url, "http://127.0.0.1:8787");
  EXPECT_EQ(ready->token, token);
  EXPECT_EQ(ready->lines.receive(), "after");
  EXPECT_EQ(ready->lines.receive(), "second after");
  auto text = log();
  for (const char* line : {" 网关 hello\n", " 网关 trevani-ready\n", " 网关  trevani-ready x\n",
                           " 网关 TREVANI-READY x\n", " 网关就绪 http://127.0.0.1:8787\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  EXPECT_EQ(text.find("after"), std::string::npos);
  EXPECT_EQ(text.find(token), std::string::npos) << "the token is never logged";
  end(*ready);
}

TEST_F(GatewayStart, LogsTheStartInOrder) {
  auto ready = start("echo 'trevani-ready x'\nsleep 30");
  ASSERT_TRUE(ready) << ready.error();
  std::regex order(
      "[^\n]* 启动网关 " + node().string() + " " + script().string() + "\n"
      "[^\n]* 网关工作目录 " + script().parent_path().string() + "\n"
      "[^\n]* 网关进程 " + std::to_string(ready->child.pid()) + "\n"
      "[^\n]* 等待网关就绪\n"
      "[^\n]* 网关就绪 x\n");
  EXPECT_TRUE(std::regex_match(log(), order)) << log();
  end(*ready);
}

TEST_F(GatewayStart, BaseAddressIsTheUntrimmedRest) {
  struct Case {
    const char* printed;
    const char* base_url;
  } cases[] = {
      {"printf 'trevani-ready \\n'", ""},
      {"printf 'trevani-ready http://127.0.0.1:1\\r\\n'", "http://127.0.0.1:1"},
      {"printf 'trevani-ready  a b \\n'", " a b "},
      // A last line without its line feed counts once the stream ends.
      {"printf 'trevani-ready tail-without-newline'\nexec >&-", "tail-without-newline"},
  };
  for (const auto& c : cases) {
    auto ready = start(std::string(c.printed) + "\nsleep 30");
    ASSERT_TRUE(ready) << c.printed << ": " << ready.error();
    EXPECT_EQ(ready->base_url, c.base_url) << c.printed;
    end(*ready);
  }
}

TEST_F(GatewayStart, ExitAppendsTheErrorLines) {
  auto ready = start("echo one >&2\necho two >&2\necho three >&2\nexit 3");
  ASSERT_FALSE(ready);
  EXPECT_EQ(ready.error(), "网关进程已退出\none\ntwo\nthree");
  EXPECT_NE(log().find(" 网关 two\n"), std::string::npos);
}

TEST_F(GatewayStart, KeepsOnlyTheLastTwentyErrorLines) {
  auto ready = start("i=1\nwhile [ $i -le 25 ]; do echo \"e$i\" >&2; i=$((i+1)); done\nexit 1");
  ASSERT_FALSE(ready);
  std::string expected = "网关进程已退出";
  for (int i = 6; i <= 25; ++i) expected += "\ne" + std::to_string(i);
  EXPECT_EQ(ready.error(), expected);
}

TEST_F(GatewayStart, ExitWithoutErrorLinesIsTheMessageAlone) {
  auto ready = start("echo not-ready\nexit 0");
  ASSERT_FALSE(ready);
  EXPECT_EQ(ready.error(), "网关进程已退出");
}

TEST_F(GatewayStart, ErrorLineEndsTheStartWithItsRest) {
  auto ready = start("echo warn >&2\nsleep 0.2\necho 'trevani-error port 8787 in use'\nsleep 30");
  ASSERT_FALSE(ready);
  EXPECT_EQ(ready.error(), "port 8787 in use\nwarn");
  EXPECT_NE(log().find(" 网关错误 port 8787 in use\n"), std::string::npos);
}

TEST_F(GatewayStart, SilentGatewayTimesOutAtTheDeadline) {
  auto started = std::chrono::steady_clock::now();
  auto ready = start("sleep 30", 300ms);
  auto took = std::chrono::steady_clock::now() - started;
  ASSERT_FALSE(ready);
  EXPECT_EQ(ready.error(), "网关启动超时");
  EXPECT_GE(took, 300ms);
  EXPECT_LT(took, 3s);
}

TEST_F(GatewayStart, DeadlineBoundsTheWholeWaitNotTheGap) {
  auto started = std::chrono::steady_clock::now();
  auto ready = start("echo slow >&2\nwhile true; do echo tick; sleep 0.1; done", 600ms);
  auto took = std::chrono::steady_clock::now() - started;
  ASSERT_FALSE(ready);
  EXPECT_EQ(ready.error(), "网关启动超时\nslow");
  EXPECT_LT(took, 3s);
}

TEST_F(GatewayStart, NonUtf8LineEndsTheStandardOutput) {
  auto ready = start("printf 'ok\\n\\377\\n'\necho 'trevani-ready x'\nsleep 30");
  ASSERT_FALSE(ready);
  EXPECT_EQ(ready.error(), "网关进程已退出");
  EXPECT_NE(log().find(" 网关 ok\n"), std::string::npos);
}

TEST_F(GatewayStart, NonUtf8ErrorLineEndsTheStandardErrorReader) {
  auto ready = start("echo first >&2\nprintf '\\377\\n' >&2\necho later >&2\nsleep 0.3\nexit 1");
  ASSERT_FALSE(ready);
  EXPECT_EQ(ready.error(), "网关进程已退出\nfirst");
}

TEST_F(GatewayStart, EnvironmentCarriesTokenAndPackagedFlag) {
  struct Case {
    std::optional<std::string> packaged;
    std::string seen;
  } cases[] = {{std::nullopt, "1"}, {"0", "0"}, {"", ""}};
  for (const auto& c : cases) {
    ScopedEnv packaged("TREVANI_PACKAGED", c.packaged);
    ScopedEnv port("TREVANI_GATEWAY_PORT", "9123");
    auto ready = start(
        "echo \"trevani-ready ${TREVANI_PACKAGED-unset}|$TREVANI_GATEWAY_TOKEN|$TREVANI_GATEWAY_PORT|$(pwd)\"\n"
        "sleep 30");
    ASSERT_TRUE(ready) << ready.error();
    EXPECT_EQ(ready->base_url, c.seen + "|" + token + "|9123|" + script().parent_path().string());
    end(*ready);
  }
}

TEST_F(GatewayStart, StandardInputIsTheNullDevice) {
  auto ready = start("if read line; then echo \"trevani-ready got $line\"; else echo 'trevani-ready eof'; fi\nsleep 30");
  ASSERT_TRUE(ready) << ready.error();
  EXPECT_EQ(ready->base_url, "eof");
  end(*ready);
}

TEST_F(GatewayStart, ProgramThatCannotStart) {
  auto ready = start_gateway(GatewayLaunch{root_ / "missing/node", script(), token}, 1s, spawned_);
  ASSERT_FALSE(ready);
  EXPECT_EQ(ready.error(), "启动网关失败：No such file or directory");
}

pid_t first_pid(const fs::path& file) {
  pid_t pid = -1;
  std::ifstream(file) >> pid;
  return pid;
}

TEST_F(GatewayStart, TheExitStepEndsAGatewayThatIsNotReadyYet) {
  std::optional<Result<GatewayReady>> ready;
  std::thread waiting([&] { ready = start("exec sleep 30", 20s); });
  auto deadline = std::chrono::steady_clock::now() + 10s;
  pid_t pid = -1;
  while ((pid = first_pid(root_ / "pids")) <= 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(10ms);
  ASSERT_GT(pid, 0);
  spawned_.end();
  EXPECT_EQ(::kill(pid, 0), -1) << "ended and reaped by the exit step";
  waiting.join();  // its output closed with it
  ASSERT_TRUE(ready && !*ready);
  EXPECT_EQ(ready->error(), "网关进程已退出");
}

TEST_F(GatewayStart, AFailedStartLeavesItsGatewayRunning) {
  for (const char* body : {"echo 'trevani-error x'\nsleep 30", "exec >&-\nsleep 30"}) {
    SpawnedGateway spawned;
    auto ready = start(body, 5s, spawned);
    ASSERT_FALSE(ready) << body;
    spawned.end();
    pid_t pid = first_pid(root_ / "pids");
    EXPECT_EQ(::kill(pid, 0), 0) << body;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    fs::remove(root_ / "pids");
  }
}

TEST_F(GatewayStart, NothingStartsOnceTheExitStepHasRun) {
  spawned_.end();
  auto ready = start("echo 'trevani-ready x'\nsleep 30");
  ASSERT_FALSE(ready);
  EXPECT_EQ(ready.error(), "启动网关失败：the application is exiting");
  EXPECT_FALSE(fs::exists(root_ / "pids"));
}

TEST(SpawnedGatewayEnd, WaitsForASpawnUnderWay) {
  SpawnedGateway spawned;
  ASSERT_TRUE(spawned.begin_spawn());
  pid_t pid = -1;
  std::thread spawning([&] {
    std::this_thread::sleep_for(200ms);
    auto child = platform::spawn_with_pipes(platform::Command{.program = "/bin/sleep", .args = {"30"}});
    ASSERT_TRUE(child);
    pid = child->pid();
    spawned.spawned(pid);
  });
  spawned.end();
  spawning.join();
  ASSERT_GT(pid, 0);
  EXPECT_EQ(::kill(pid, 0), -1) << "the spawn under way is ended too";
  EXPECT_FALSE(spawned.begin_spawn());
}

TEST_F(GatewayStart, ScriptWithoutAFolderInheritsTheWorkingDirectory) {
  auto command = gateway_command(GatewayLaunch{node(), "cli.js", token});
  EXPECT_FALSE(command.cwd);
  EXPECT_EQ(command.args, (std::vector<std::string>{"--preserve-symlinks-main", "cli.js"}));
  command = gateway_command(GatewayLaunch{node(), root_ / "gone/cli.js", token});
  EXPECT_FALSE(command.cwd);
  EXPECT_EQ(log().find("网关工作目录"), std::string::npos);
}

TEST(StripVerbatimPrefix, RemovesOnlyExtendedLengthPrefixes) {
  struct Case {
    const char* path;
    const char* stripped;
  } cases[] = {
      {R"(\\?\C:\app\gateway\main\cli.js)", R"(C:\app\gateway\main\cli.js)"},
      {R"(\\?\UNC\server\share\cli.js)", R"(\\server\share\cli.js)"},
      {R"(\\server\share)", R"(\\server\share)"},
      {"/opt/trevani/gateway/main/cli.js", "/opt/trevani/gateway/main/cli.js"},
      {R"(\\?)", R"(\\?)"},
      {R"(\\?\)", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(strip_verbatim_prefix(c.path), c.stripped) << c.path;
}

}  // namespace
}  // namespace trevani
