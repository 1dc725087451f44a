// The start through the application handle, up to the gateway's spawn: the
// runtime in the data folder and the gateway script in the resource folder,
// which for this test binary holds no gateway. The spawn and the readiness
// wait have their own tests.

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "gateway/gateway_process.h"
#include "support/noted_processes.h"
#include "support/read_file.h"
#include "support/fake_backend.h"
#include "support/scoped_env.h"

namespace trevani {
namespace {

namespace fs = std::filesystem;

using test::read_file;

class BootGateway : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "boot-gateway-XXXXXX").string();
    root_ = mkdtemp(pattern.data());
    xdg_.emplace("XDG_DATA_HOME", (root_ / "data").string());
    profile_.emplace("USERPROFILE", root_.string());
    testing::FakeBackend::install();
    fw::AppContext context;
    context.settings.identifier = "com.calderwyn.agent";
    app_.emplace(testing::make_fake_app(std::move(context)));
  }
  void TearDown() override {
    test::end_noted_processes(root_ / "pids");
    profile_.reset();
    xdg_.reset();
    fs::remove_all(root_);
  }

  fs::path runtime() const { return root_ / "data/com.calderwyn.agent/node"; }
  fs::path node() const { return runtime() / "bin/node"; }

  /// An installed runtime whose "node" is the given sh program (it notes its pid).
  void install_runtime(const std::string& body, fs::perms perms = fs::perms::owner_all) {
    fs::create_directories(runtime() / "bin");
    std::ofstream(runtime() / "version") << "24.15.0";
    std::ofstream(node()) << "#!/bin/sh\necho $$ >> '" << (root_ / "pids").string() << "'\n" << body << "\n";
    fs::permissions(node(), perms);
  }

  std::vector<std::string> log_texts() const {
    std::vector<std::string> texts;
    std::istringstream lines(read_file(root_ / ".trevani/logs/boot.log"));
    for (std::string line; std::getline(lines, line);) texts.push_back(line.size() > 20 ? line.substr(20) : line);
    return texts;
  }

  fs::path root_;
  std::optional<ScopedEnv> xdg_, profile_;
  std::optional<fw::AppHandle> app_;
};

TEST_F(BootGateway, MissingScriptIsNamedBeforeAnythingStarts) {
  install_runtime("exit 0");
  auto resources = app_->resource_dir();
  ASSERT_TRUE(resources);
  fs::path script = fs::path(*resources) / "gateway/main/cli.js";
  ASSERT_FALSE(fs::exists(script)) << "the test binary's folder holds no gateway";
  auto ready = boot_gateway(*app_);
  ASSERT_FALSE(ready);
  EXPECT_EQ(ready.error(), "找不到网关脚本：" + script.string());
  EXPECT_EQ(log_texts(), (std::vector<std::string>{"开始初始化", "Node 目录 " + runtime().string(),
                                                   "已安装 Node 24.15.0 " + node().string()}));
  EXPECT_FALSE(fs::exists(root_ / "pids")) << "the runtime must not have been started";
}

TEST_F(BootGateway, DataFolderThatCannotBeFoundEndsTheStartWithTheFrameworksText) {
  ScopedEnv xdg("XDG_DATA_HOME", std::nullopt), home("HOME", std::nullopt);
  auto ready = boot_gateway(*app_);
  ASSERT_FALSE(ready);
  EXPECT_EQ(ready.error(), "unknown path: no home directory");
  EXPECT_EQ(log_texts(), (std::vector<std::string>{"开始初始化"}));
}

}  // namespace
}  // namespace trevani
