#include "shell/port_guard.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <deque>
#include <regex>

#include "platform/process.h"
#include "platform/process_info.h"
#include "support/stand_in_tools.h"

namespace trevani {
namespace {

using Lines = std::vector<std::string>;
using platform::PortProbe;
using platform::PortState;

const std::string own = std::to_string(getpid());

// The boot log without its time stamps.
Lines log_texts(const std::string& log) {
  Lines texts;
  std::regex stamp("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d ");
  std::stringstream in(log);
  for (std::string line; std::getline(in, line);) {
    texts.push_back(std::regex_replace(line, stamp, ""));
  }
  return texts;
}

std::string ps_table(const std::string& cases) {
  return "case \"$2:$4\" in\n" + cases + "\n*) exit 1;;\nesac";
}

TEST(ReadGatewayPort, ParsesTheWholeValueStrictly) {
  struct Case {
    std::optional<std::string> value;
    std::uint16_t port;
  };
  const std::vector<Case> cases = {
      {std::nullopt, 8787}, {"9000", 9000},  {"+9000", 9000}, {" 9000", 8787},
      {"9000 ", 8787},      {"9000\n", 8787}, {"-1", 8787},    {"65536", 8787},
      {"65535", 65535},     {"abc", 8787},   {"0", 0},        {"", 8787},
      {"+", 8787},          {"++9000", 8787}, {"0009000", 9000}, {"9\xff", 8787},
      {"\xff\xfe", 8787},   {"９０００", 8787},  // full-width digits are not digits
      {"99999999999999999999999", 8787},
  };
  for (const auto& c : cases) {
    ScopedEnv env("TREVANI_GATEWAY_PORT", c.value);
    EXPECT_EQ(read_gateway_port(), c.port) << (c.value ? "\"" + *c.value + "\"" : "unset");
  }
}

TEST(ListPortHolders, SkipsZeroAndOwnPidButKeepsRepeats) {
  StandInTools tools;
  tools.add("lsof", "printf '123\\n123\\n0\\n" + own + "\\n'");
  tools.add("ps", ps_table("123:args=) echo python3 -m http.server;;"));
  auto holders = list_port_holders(9000);
  ASSERT_EQ(holders.size(), 2u);
  for (const auto& holder : holders) {
    EXPECT_EQ(holder.pid, 123u);
    EXPECT_EQ(holder.command_line, "python3 -m http.server");
  }
  EXPECT_EQ(tools.calls(), (Lines{"lsof -nP -iTCP:9000 -sTCP:LISTEN -t", "ps -p 123 -o args=",
                                  "ps -p 123 -o args="}));
}

TEST(ListPortHolders, MissingOrFailingLsofGivesNoHolders) {
  {
    StandInTools tools;  // no lsof on PATH
    EXPECT_TRUE(list_port_holders(9000).empty());
  }
  {
    StandInTools tools;
    tools.add("lsof", "echo 123; exit 1");
    tools.add("ps", "echo x");
    EXPECT_TRUE(list_port_holders(9000).empty());
    EXPECT_EQ(tools.calls(), Lines{"lsof -nP -iTCP:9000 -sTCP:LISTEN -t"});
  }
}

TEST(ListPortHolders, GarbageOutputOnlyYieldsRealIds) {
  StandInTools tools;
  std::string out(4 << 20, 'x');  // several MiB of one non-number
  out += "\n\xff\xfe 12a -5 4294967296 99999999999999999999 ٣ 0x10 1.5 +45\t"  // only +45
         "55\xE3\x80\x80" "66\xC2\xA0" "77\r\n"  // U+3000 and U+00A0 separate too
         "\xff" "88 99\x80 " + own + " 0 +0\n";  // a glued invalid byte spoils the piece
  auto file = tools.write_file("lsof.out", out);
  tools.add("lsof", "exec /bin/cat '" + file.string() + "'");
  // no ps: every command line falls back
  std::vector<std::uint32_t> pids;
  for (const auto& holder : list_port_holders(9000)) {
    pids.push_back(holder.pid);
    EXPECT_EQ(holder.command_line, "未知进程");
  }
  EXPECT_EQ(pids, (std::vector<std::uint32_t>{45, 55, 66, 77}));
}

TEST(ForceClose, EndsHoldersOnceAndAProductParent) {
  StandInTools tools;
  tools.add("ps", ps_table("123:ppid=) echo '  4000';;\n4000:args=) echo /opt/Trevani/trevani;;"));
  tools.add("kill", "exit 0");
  force_close_port_holders({{123, "python3"}, {123, "python3"}});
  EXPECT_EQ(tools.calls(),
            (Lines{"ps -p 123 -o ppid=", "ps -p 4000 -o args=", "ps -p 123 -o ppid=",
                   "ps -p 4000 -o args=", "kill -9 123", "kill -9 4000"}));
}

TEST(ForceClose, LeavesAParentWithoutMarkerAlone) {
  StandInTools tools;
  tools.add("ps",
            ps_table("123:ppid=) echo 4000;;\n4000:args=) echo /bin/bash /home/u/trevani.sh;;"));
  tools.add("kill", "exit 1");  // a failing kill changes nothing
  force_close_port_holders({{123, "python3"}});
  EXPECT_EQ(tools.calls().back(), "kill -9 123");
  EXPECT_EQ(tools.calls().size(), 3u);
}

TEST(ForceClose, KillsAscendingEvenWithoutPs) {
  StandInTools tools;  // no ps
  tools.add("kill", "exit 0");
  force_close_port_holders({{900, "a"}, {30, "b"}, {900, "a"}});
  EXPECT_EQ(tools.calls(), (Lines{"kill -9 30", "kill -9 900"}));
}

TEST(ForceClose, NeverEndsLowIdsOrItself) {
  StandInTools tools;
  // Every parent claims to be ours; the low ones and our own id must still survive.
  tools.add("ps", ps_table("50:ppid=) echo 1;;\n51:ppid=) echo " + own +
                           ";;\n52:ppid=) echo 0;;\n53:ppid=) echo abc;;\n54:ppid=) echo '-7';;\n"
                           "*:args=) echo Trevani;;"));
  tools.add("kill", "exit 0");
  force_close_port_holders(
      {{0, ""}, {1, ""}, {static_cast<std::uint32_t>(getpid()), ""}, {50, ""}, {51, ""},
       {52, ""}, {53, ""}, {54, ""}});
  Lines kills;
  for (const auto& call : tools.calls()) {
    if (call.rfind("kill", 0) == 0) kills.push_back(call);
    EXPECT_NE(call, "ps -p 1 -o args=");  // a parent below 2 is never even looked at
  }
  EXPECT_EQ(kills, (Lines{"kill -9 50", "kill -9 51", "kill -9 52", "kill -9 53", "kill -9 54"}));
}

TEST(ForceClose, ReturnsTheIdsKillSignalled) {
  StandInTools tools;  // no ps
  tools.add("kill", "case \"$2\" in 900|40) exit 0;; *) exit 1;; esac");  // 30 is someone else's
  EXPECT_EQ(force_close_port_holders({{900, "a"}, {1, "b"}, {30, "c"}, {900, "a"}, {40, "d"}}),
            (std::vector<std::uint32_t>{40, 900}));
}

TEST(WaitUntilEnded, AZombieHasEndedALiveProcessKeepsItToTheLimit) {
  auto zombie = platform::spawn_with_pipes(platform::tool_command("sleep", {"30"}));
  auto alive = platform::spawn_with_pipes(platform::tool_command("sleep", {"30"}));
  ASSERT_TRUE(zombie && alive);
  auto zombie_pid = static_cast<std::uint32_t>(zombie->pid());
  ASSERT_EQ(::kill(zombie->pid(), SIGKILL), 0);  // not reaped: its parent (this test) waits later
  auto start = std::chrono::steady_clock::now();
  wait_until_ended({zombie_pid}, std::chrono::seconds(20));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_TRUE(platform::process_has_ended(zombie_pid));

  start = std::chrono::steady_clock::now();
  wait_until_ended({zombie_pid, static_cast<std::uint32_t>(alive->pid())},
                   std::chrono::milliseconds(300));
  auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(300));
  EXPECT_LT(waited, std::chrono::seconds(10));
  (void)zombie->wait();
  (void)alive->terminate();
  (void)alive->wait();
  EXPECT_TRUE(platform::process_has_ended(zombie_pid));
}

TEST(ForceClose, EmptyListRunsNothing) {
  StandInTools tools;
  tools.add("ps", "exit 0");
  tools.add("kill", "exit 0");
  force_close_port_holders({});
  EXPECT_TRUE(tools.calls().empty());
}

// The guard with scripted probe answers and dialog answers, recording the rest.
struct GuardRun {
  std::deque<PortProbe> probes;
  std::deque<std::string> answers;
  std::vector<fw::MessageDialog> dialogs;
  std::vector<std::string> reports;
  std::vector<int> exits;
  std::vector<std::chrono::milliseconds> sleeps;
  /// The waits for ended processes and the pauses, in order.
  Lines steps;

  void run() {
    PortGuardServices services;
    services.probe = [this](std::uint16_t) {
      if (probes.empty()) {
        ADD_FAILURE() << "probed more often than scripted";
        return PortProbe{PortState::free, {}};
      }
      auto next = probes.front();
      probes.pop_front();
      return next;
    };
    services.show_dialog = [this](const fw::MessageDialog& dialog) {
      dialogs.push_back(dialog);
      if (answers.empty()) return fw::DialogAnswer{"退出", false};
      std::string button = answers.front();
      answers.pop_front();
      return fw::DialogAnswer{button, button == "强制关闭"};
    };
    services.report_error = [this](std::string_view m) { reports.emplace_back(m); };
    services.exit = [this](int code) { exits.push_back(code); };
    services.sleep = [this](std::chrono::milliseconds d) {
      sleeps.push_back(d);
      steps.push_back("sleep " + std::to_string(d.count()));
    };
    services.wait_ended = [this](const std::vector<std::uint32_t>& pids) {
      std::string step = "wait";
      for (auto pid : pids) step += " " + std::to_string(pid);
      steps.push_back(step);
    };
    guard_gateway_port(services);
  }
};

const PortProbe in_use{PortState::in_use, "Address already in use"};
const PortProbe free_port{PortState::free, {}};

TEST(GuardGatewayPort, FreePortLogsTwoLinesAndShowsNothing) {
  StandInTools tools;
  ScopedEnv port("TREVANI_GATEWAY_PORT", std::nullopt);
  GuardRun run;
  run.probes = {free_port};
  run.run();
  EXPECT_EQ(log_texts(tools.boot_log()), (Lines{"检查端口 8787", "端口 8787 可用"}));
  EXPECT_TRUE(run.dialogs.empty());
  EXPECT_TRUE(run.exits.empty());
  EXPECT_TRUE(tools.calls().empty());
}

TEST(GuardGatewayPort, LeavingEndsWithZeroAndLogsNothingMore) {
  for (const char* answer : {"退出", ""}) {  // "" is the dialog closed by its close button
    StandInTools tools;
    tools.add("lsof", "printf '123\\n123\\n0\\n" + own + "\\n'");
    tools.add("ps", ps_table("123:args=) echo python3 serve.py;;\n123:ucomm=) echo python3;;"));
    tools.add("kill", "exit 0");
    ScopedEnv port("TREVANI_GATEWAY_PORT", "9000");
    GuardRun run;
    run.probes = {in_use};
    run.answers = {answer};
    run.run();
    EXPECT_EQ(run.exits, std::vector<int>{0}) << answer;
    EXPECT_EQ(log_texts(tools.boot_log()), (Lines{"检查端口 9000", "端口 9000 已被占用"}));
    ASSERT_EQ(run.dialogs.size(), 1u);
    const auto& dialog = run.dialogs[0];
    EXPECT_EQ(dialog.title, "澄屿");
    EXPECT_EQ(dialog.text, "端口 9000 已被占用：\n123 python3\n123 python3");
    EXPECT_EQ(dialog.level, fw::MessageLevel::warning);
    EXPECT_EQ(dialog.ok_label, "强制关闭");
    EXPECT_EQ(dialog.cancel_label, "退出");
    EXPECT_FALSE(dialog.owner.has_value());
    for (const auto& call : tools.calls()) EXPECT_NE(call.rfind("kill", 0), 0u) << call;
    EXPECT_TRUE(run.sleeps.empty());
  }
}

TEST(GuardGatewayPort, ForceCloseEndsHoldersPausesAndTriesAgain) {
  StandInTools tools;
  tools.add("lsof", "printf '123\\n123\\n0\\n" + own + "\\n'");
  tools.add("ps", ps_table("123:args=) echo python3 serve.py;;\n123:ucomm=) echo python3;;\n"
                           "123:ppid=) echo 4000;;\n4000:args=) echo /usr/lib/澄屿/app;;"));
  tools.add("kill", "exit 0");
  ScopedEnv port("TREVANI_GATEWAY_PORT", "+9000");
  GuardRun run;
  run.probes = {in_use, free_port};
  run.answers = {"强制关闭"};
  run.run();
  EXPECT_TRUE(run.exits.empty());
  EXPECT_EQ(run.sleeps, std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(300)});
  EXPECT_EQ(log_texts(tools.boot_log()),
            (Lines{"检查端口 9000", "端口 9000 已被占用", "端口 9000 可用"}));
  Lines kills;
  for (const auto& call : tools.calls()) {
    if (call.rfind("kill", 0) == 0) kills.push_back(call);
  }
  EXPECT_EQ(kills, (Lines{"kill -9 123", "kill -9 4000"}));
  EXPECT_EQ(run.steps, (Lines{"wait 123 4000", "sleep 300"}))
      << "the ended processes must be gone before the next try";
}

TEST(GuardGatewayPort, WithoutLsofTheShortDialogReturnsAtOnce) {
  StandInTools tools;  // no tools at all
  ScopedEnv port("TREVANI_GATEWAY_PORT", "9000");
  GuardRun run;
  run.probes = {in_use, in_use, in_use};
  run.answers = {"强制关闭", "强制关闭", "退出"};
  run.run();
  ASSERT_EQ(run.dialogs.size(), 3u);
  for (const auto& dialog : run.dialogs) EXPECT_EQ(dialog.text, "端口 9000 已被占用");
  EXPECT_TRUE(run.sleeps.empty());
  EXPECT_EQ(run.exits, std::vector<int>{0});
  EXPECT_EQ(log_texts(tools.boot_log()),
            (Lines{"检查端口 9000", "端口 9000 已被占用", "端口 9000 已被占用",
                   "端口 9000 已被占用"}));
}

TEST(GuardGatewayPort, OtherBindErrorIsReportedAndEndsWithOne) {
  StandInTools tools;
  ScopedEnv port("TREVANI_GATEWAY_PORT", "80");
  GuardRun run;
  run.probes = {{PortState::failed, "Permission denied"}};
  run.run();
  EXPECT_EQ(run.reports, Lines{"端口 80 无法监听：Permission denied"});
  EXPECT_EQ(run.exits, std::vector<int>{1});
  EXPECT_TRUE(run.dialogs.empty());
  EXPECT_EQ(log_texts(tools.boot_log()), Lines{"检查端口 80"});
}

TEST(GuardGatewayPort, PortZeroIsBoundForRealAndReportedFree) {
  StandInTools tools;
  ScopedEnv port("TREVANI_GATEWAY_PORT", "0");
  PortGuardServices services;  // the real probe
  services.show_dialog = [](const fw::MessageDialog&) {
    ADD_FAILURE() << "no dialog expected";
    return fw::DialogAnswer{};
  };
  services.exit = [](int code) { ADD_FAILURE() << "exit " << code; };
  guard_gateway_port(services);
  EXPECT_EQ(log_texts(tools.boot_log()), (Lines{"检查端口 0", "端口 0 可用"}));
}

}  // namespace
}  // namespace trevani
