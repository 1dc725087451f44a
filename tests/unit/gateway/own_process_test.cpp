/*
 * Starts real child processes from a temporary program folder and checks which of them
 * is_own_process takes for this program's. Install lays out the files, start() runs one of them
 * and returns its pid, and the destructor ends what is still running. A process counts as own by
 * its executable file, by being node on the program's gateway script, or by a marker in the
 * command line passed in.
 */
#include "gateway/own_process.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/process.h"

namespace trevani {
namespace {

namespace fs = std::filesystem;

// An installed program in a temporary folder: "app/trevani" (a copy of
// sleep) with its gateway script "app/gateway/main/cli.js", and a "node"
// (a copy of sh, which runs the script: it waits on a FIFO nobody writes).
struct Install {
  Install() {
    std::string pattern = (fs::temp_directory_path() / "own-process-XXXXXX").string();
    root = mkdtemp(pattern.data());
    fs::create_directories(root / "app/gateway/main");
    fs::create_directories(root / "runtime/bin");
    fs::create_directories(root / "other");
    fs::copy_file("/bin/sleep", exe());
    // node and sh2 are copies of the same shell, so the file name is what sets them apart in the
    // cases below.
    fs::copy_file("/bin/sh", root / "runtime/bin/node");
    fs::copy_file("/bin/sh", root / "runtime/bin/sh2");
    ::mkfifo((root / "never").c_str(), 0600);
    // Opening a FIFO for reading blocks until a writer comes, so the script keeps its process
    // alive until the destructor ends it.
    std::ofstream(script()) << "read line < '" << (root / "never").string() << "'\n";
    fs::copy_file(script(), root / "other/cli.js");
    // A second name for the same file: a comparison of paths would miss it, one of file identity
    // does not.
    fs::create_hard_link(exe(), root / "other/linked");
  }
  ~Install() {
    // The children are ended and waited for before their files and folders are removed.
    for (auto& child : children) {
      (void)child.terminate();
      (void)child.wait();
    }
    fs::remove_all(root);
  }
  fs::path exe() const { return root / "app/trevani"; }
  fs::path script() const { return root / "app/gateway/main/cli.js"; }

  std::uint32_t start(const fs::path& program, std::vector<std::string> args,
                      std::optional<std::string> cwd = std::nullopt) {
    platform::Command command = platform::tool_command(program.string(), std::move(args));
    command.cwd = std::move(cwd);
    auto child = platform::spawn_with_pipes(command);
    EXPECT_TRUE(child) << child.error();
    // Keeps the handle as long as the Install lives; the returned pid therefore stays valid while
    // a case is checked.
    children.push_back(std::move(*child));
    return static_cast<std::uint32_t>(children.back().pid());
  }

  fs::path root;
  std::vector<platform::ChildProcess> children;
};

TEST(OwnProcess, OwnExecutableAndOwnGatewayCountMarkersStay) {
  Install app;
  const OwnProgram own = own_program_at(app.exe().string());
  const fs::path node = app.root / "runtime/bin/node";
  struct Case {
    const char* what;
    std::uint32_t pid;
    // Empty where the answer must come from the process itself. The marker cases turn this round:
    // the process is an unrelated sleep and the text alone decides.
    std::string command_line;
    bool own;
  };
  const std::vector<Case> cases = {
      {"the program's executable", app.start(app.exe(), {"30"}), "", true},
      {"the same file by another path", app.start(app.root / "other/linked", {"30"}), "", true},
      {"node on the gateway script", app.start(node, {"-e", app.script().string()}), "", true},
      {"node on it from its folder",
       app.start(node, {"-e", "cli.js"}, (app.root / "app/gateway/main").string()), "", true},
      {"node on another script", app.start(node, {"-e", (app.root / "other/cli.js").string()}), "",
       false},
      {"another program on the gateway script",
       app.start(app.root / "runtime/bin/sh2", {"-e", app.script().string()}), "", false},
      {"a stranger", app.start("/bin/sleep", {"30"}), "/usr/bin/sleep 30", false},
      {"a stranger with the product word", app.start("/bin/sleep", {"30"}), "/opt/Trevani/x",
       true},
      {"a stranger with the display name", app.start("/bin/sleep", {"30"}), "/home/u/澄屿/x",
       true},
      {"the word in lower case only", app.start("/bin/sleep", {"30"}), "/opt/trevani/trevani",
       false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_own_process(c.pid, c.command_line, own), c.own) << c.what;
}

TEST(OwnProcess, AnEndedProcessOrAnUnknownProgramIsNotOwn) {
  Install app;
  const OwnProgram own = own_program_at(app.exe().string());
  std::uint32_t pid = app.start(app.exe(), {"30"});
  ASSERT_TRUE(is_own_process(pid, "", own));
  ASSERT_TRUE(app.children.back().terminate());
  // Waiting reaps the child. Until then its pid would still exist as a zombie.
  ASSERT_TRUE(app.children.back().wait());
  EXPECT_FALSE(is_own_process(pid, "", own));
  // An empty OwnProgram matches nothing, not even a process that runs the program's file.
  EXPECT_FALSE(is_own_process(app.start(app.exe(), {"30"}), "", OwnProgram{}));
}

TEST(OwnProcess, TheRunningProgramIsItsOwn) {
  // Without a third argument the running program is the one compared with.
  EXPECT_TRUE(is_own_process(static_cast<std::uint32_t>(getpid()), ""));
}

}  // namespace
}  // namespace trevani
