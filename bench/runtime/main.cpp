// Measures the runtime's first-run installation and the gateway start
// against doing the same by hand, and what a flood of gateway output costs
// in the line channel.
//
//   bench_runtime install URL SHA256 RUNS WORK_DIR
//   bench_runtime gateway NODE SCRIPT RUNS
//   bench_runtime flood NODE LINES LINE_BYTES

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "gateway/gateway_output.h"
#include "gateway/gateway_process.h"
#include "gateway/node_runtime.h"
#include "platform/process.h"

namespace fs = std::filesystem;
using namespace trevani;
using Clock = std::chrono::steady_clock;

namespace {

// The steady clock never runs backwards, so a change of the system time cannot distort a figure.
// The result keeps fractions of a millisecond.
double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Takes a copy, so sorting leaves the caller's list in run order. The list must hold at least one
// value: an odd count gives the middle one, an even count the mean of the two middle ones (1, 2,
// 3, 4 gives 2.5).
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

[[noreturn]] void die(const std::string& text) {
  std::fprintf(stderr, "bench_runtime: %s\n", text.c_str());
  std::exit(1);
}

// The error text is the program's own stderr when it ran and failed, and the Result's error when
// it could not be run at all.
void run_ok(const platform::Command& command) {
  auto ran = platform::run_captured(command);
  if (!ran || !ran->succeeded()) die(command.program + " failed: " + (ran ? ran->err : ran.error()));
}

// Times a first installation: the work tree is removed before the clock starts, and both checks
// come after it has stopped.
double install_ours(const NodeSource& source, const fs::path& work) {
  fs::remove_all(work);
  fs::path dir = work / "data/node";
  auto start = Clock::now();
  auto installed = install_node_runtime(dir, [](std::string) {}, source);
  double took = ms_since(start);
  if (!installed) die("install failed: " + installed.error());
  if (!installed_node_exe(dir)) die("install left no runtime");
  return took;
}

// Downloads, hashes and unpacks with command-line tools, one after the other. The directories are
// made off the clock, since curl -o and tar -C need them to exist.
double install_by_hand(const NodeSource& source, const fs::path& work) {
  fs::remove_all(work);
  fs::create_directories(work / "node");
  std::string archive = (work / node_archive_name()).string();
  auto start = Clock::now();
  run_ok({.program = "curl", .args = {"-fsS", "-o", archive, source.url}});
  run_ok({.program = "sha256sum", .args = {archive}});
  run_ok({.program = "tar", .args = {"-xJf", archive, "-C", (work / "node").string(), "--strip-components=1"}});
  return ms_since(start);
}

void bench_install(int argc, char** argv) {
  if (argc < 6) die("usage: install URL SHA256 RUNS WORK_DIR");
  NodeSource source;
  source.url = argv[2];
  source.sha256 = argv[3];
  int runs = std::atoi(argv[4]);
  fs::path work = argv[5];
  std::vector<double> ours, hand;
  for (int i = 0; i < runs; ++i) {
    // Alternate the order so neither side always gets the warmer cache.
    if (i % 2 == 0) {
      ours.push_back(install_ours(source, work / "ours"));
      hand.push_back(install_by_hand(source, work / "hand"));
    } else {
      hand.push_back(install_by_hand(source, work / "hand"));
      ours.push_back(install_ours(source, work / "ours"));
    }
  }
  fs::remove_all(work / "ours");
  fs::remove_all(work / "hand");
  // A ratio below 1 means ours is faster: 900 ms against 1000 ms prints 0.900.
  double a = median(ours), b = median(hand);
  std::printf("install  runs %d  ours median %.1f ms  curl+sha256sum+tar median %.1f ms  ratio %.3f\n", runs,
              a, b, a / b);
}

double gateway_ours(const GatewayLaunch& launch) {
  auto start = Clock::now();
  SpawnedGateway spawned;
  auto ready = start_gateway(launch, std::chrono::seconds(30), spawned);
  // Read before the child is terminated, so its shutdown does not count. Waiting for the child
  // afterwards keeps one run's gateway from overlapping the next.
  double took = ms_since(start);
  if (!ready) die("gateway start failed: " + ready.error());
  (void)ready->child.terminate();
  (void)ready->child.wait();
  return took;
}

// Spawns node directly with the launch's script and token, and stops the clock at the ready line.
double gateway_by_hand(const GatewayLaunch& launch) {
  platform::Command command{.program = launch.node_exe.string(),
                            .args = {"--preserve-symlinks-main", launch.script.string()},
                            .cwd = launch.script.parent_path().string(),
                            .env = {{"TREVANI_PACKAGED", "1"}, {"TREVANI_GATEWAY_TOKEN", launch.token}}};
  auto start = Clock::now();
  auto child = platform::spawn_with_pipes(command);
  if (!child) die("spawn failed: " + child.error());
  platform::Fd out = child->take_stdout();
  bool ready = false;
  // The callback stores the test in ready and returns its opposite, so the ready line ends the
  // reading. Output that ends without one leaves ready false.
  read_lines(out.get(), [&](std::string line) { return !(ready = line.starts_with("trevani-ready ")); });
  double took = ms_since(start);
  if (!ready) die("gateway by hand gave no ready line");
  (void)child->terminate();
  (void)child->wait();
  return took;
}

void bench_gateway(int argc, char** argv) {
  if (argc < 5) die("usage: gateway NODE SCRIPT RUNS");
  GatewayLaunch launch{argv[2], argv[3], std::string(64, 'b')};
  int runs = std::atoi(argv[4]);
  // Set before the first spawn, replacing any value already there, so that the children can
  // inherit it.
  setenv("TREVANI_GATEWAY_PORT", "0", 1);
  gateway_by_hand(launch);  // warm the file cache once
  std::vector<double> ours, hand;
  for (int i = 0; i < runs; ++i) {
    if (i % 2 == 0) {
      ours.push_back(gateway_ours(launch));
      hand.push_back(gateway_by_hand(launch));
    } else {
      hand.push_back(gateway_by_hand(launch));
      ours.push_back(gateway_ours(launch));
    }
  }
  double a = median(ours), b = median(hand);
  std::printf("gateway  runs %d  ours median %.1f ms  by hand median %.1f ms  ratio %.3f\n", runs, a, b, a / b);
}

// Resident memory from Linux's /proc. The 6 skips "VmRSS:"; atol then skips blanks and stops at
// the unit, so "VmRSS:  2048 kB" gives 2048. Without such a line the result is 0.
long rss_kib() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("VmRSS:")) return std::atol(line.c_str() + 6);
  return 0;
}

// A child writes the lines; the reader thread queues them all while nobody
// takes any, as when the dispatcher is not yet running.
void bench_flood(int argc, char** argv) {
  if (argc < 5) die("usage: flood NODE LINES LINE_BYTES");
  long lines = std::atol(argv[3]);
  int bytes = std::atoi(argv[4]);
  // The child gathers lines and writes once more than 65536 characters are waiting; the last write
  // sends the rest. LINE_BYTES leaves out the newline: with 100, a line is 101 characters and a
  // write goes out every 649 lines.
  std::string program = "const l='x'.repeat(" + std::to_string(bytes) + ")+'\\n';let s='';for(let i=0;i<" +
                        std::to_string(lines) + ";i++){s+=l;if(s.length>65536){process.stdout.write(s);s='';}}" +
                        "process.stdout.write(s);";
  auto child = platform::spawn_with_pipes({.program = argv[2], .args = {"-e", program}});
  if (!child) die("spawn failed: " + child.error());
  // Taken before the channel exists, so the channel's own memory counts towards the growth.
  long before = rss_kib();
  auto channel = make_line_channel();
  auto start = Clock::now();
  // The pipe and the sender move into the thread, leaving only the receiver here. Joining before
  // the first receive means every line is queued at once, which is the load being measured.
  std::thread reader(pump_gateway_stdout, child->take_stdout(), std::move(channel.sender));
  reader.join();
  double took = ms_since(start);
  long after = rss_kib();
  (void)child->wait();
  // A deadline of now makes each receive a poll: the loop takes what is queued and ends at the
  // first outcome that is not a line.
  long count = 0;
  while (channel.receiver.receive_until(Clock::now()).outcome == LineReceiver::Outcome::line) ++count;
  long drained = rss_kib();
  // The line count is what arrived, while bytes per line divides by the number asked for: 20000
  // KiB over 100000 lines prints 204.8.
  std::printf("flood    %ld lines of %d bytes  queued in %.0f ms  RSS +%ld KiB (%.1f bytes/line)  after draining +%ld KiB\n",
              count, bytes, took, after - before, (after - before) * 1024.0 / static_cast<double>(lines),
              drained - before);
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "install") bench_install(argc, argv);
  else if (mode == "gateway") bench_gateway(argc, argv);
  else if (mode == "flood") bench_flood(argc, argv);
  else die("modes: install, gateway, flood");
  return 0;
}
