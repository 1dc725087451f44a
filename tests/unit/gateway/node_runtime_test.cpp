/*
 * Installs a small Node release from a local scripted HTTP server and checks what that leaves on
 * disk, in the boot log and in the list of status texts. A NodeSource carries the server's
 * address, the expected digest and the timeouts; check_node_runtime and install_node_runtime take
 * it with a target folder and a status sink. The archive is downloaded into a staging folder
 * beside the target, compared with the digest and unpacked before the target is replaced, so the
 * failure tests look at both folders. The last tests go through an application handle, which gets
 * the folder from the environment.
 */
#include "gateway/node_runtime.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "gateway/boot_status.h"
#include "platform/process.h"
#include "support/read_file.h"
#include "support/fake_backend.h"
#include "support/http_server.h"
#include "support/scoped_env.h"

namespace trevani {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using test::ScriptedAnswer;
using test::TestHttpServer;

using test::read_file;

void write_file(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file, so tar or the installer can read it straight afterwards.
  std::ofstream(path, std::ios::binary) << bytes;
}

fs::path make_temp_dir(const char* name) {
  // mkdtemp overwrites the six X characters in place, so the pattern has to be a writable string
  // and not a literal.
  std::string pattern = (fs::temp_directory_path() / (std::string(name) + "-XXXXXX")).string();
  return mkdtemp(pattern.data());
}

// A release archive laid out like the real one: the release's top folder
// with bin/node (a script that prints the version) and one more file.
struct Release {
  std::string bytes;
  std::string sha256;
};

// Built on first use and kept for the whole run, so the tests share one archive and one digest.
// That first call needs tar and the digest tool to be reachable through PATH.
const Release& test_release() {
  static const Release release = [] {
    fs::path dir = make_temp_dir("node-pack");
    fs::path top = dir / node_release_name();
    write_file(top / "bin/node", "#!/bin/sh\necho v24.15.0\n");
    fs::permissions(top / "bin/node", fs::perms::owner_all);
    write_file(top / "LICENSE", "license text\n");
    fs::path archive = dir / node_archive_name();
    // With -C the archive's entries are relative to the temporary folder, so its single top entry
    // is the release name and no temporary path gets in.
    auto packed = platform::run_captured(platform::Command{
        .program = "tar", .args = {"-cJf", archive.string(), "-C", dir.string(), node_release_name()}});
    // EXPECT is used here because the ASSERT macros return without a value and cannot stand in a
    // lambda that returns a Release.
    EXPECT_TRUE(packed && packed->succeeded());
    auto digest = certutil_sha256(archive);
    EXPECT_TRUE(digest) << digest.error();
    // The archive is read into memory before the folder is removed; from here on the servers
    // answer from these bytes.
    Release out{read_file(archive), digest ? *digest : ""};
    fs::remove_all(dir);
    return out;
  }();
  return release;
}

class NodeInstall : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = make_temp_dir("node-install");
    // The boot log is found below this folder, in .trevani/logs, so pointing USERPROFILE at the
    // temporary root gives each test a log of its own.
    profile_.emplace("USERPROFILE", root_.string());
  }
  void TearDown() override {
    profile_.reset();
    fs::remove_all(root_);
  }

  fs::path dir() const { return root_ / "data/com.calderwyn.agent/node"; }
  fs::path staging() const { return root_ / "data/com.calderwyn.agent/.node.partial"; }
  std::string log() const { return read_file(root_ / ".trevani/logs/boot.log"); }
  // The space before and the line break after make this a test for a whole message: "Node 安装包大小 1"
  // is not found in a line that ends in "大小 1000".
  bool logged(const std::string& text) const { return log().find(" " + text + "\n") != std::string::npos; }

  // The default digest is the one that fits test_release(). Tests that need a checksum failure
  // pass another one, and tests that serve other bytes either pass their digest or expect to fail.
  NodeSource source(const TestHttpServer& server, std::string sha256 = test_release().sha256) const {
    NodeSource out;
    out.url = server.url(node_download_path());
    out.sha256 = std::move(sha256);
    out.connect_timeout = 5s;
    out.total_timeout = 20s;
    return out;
  }
  BootStatusSink sink() {
    // The sink holds a pointer to the fixture, so it must not be called after the test has ended.
    return [this](std::string text) { statuses_.push_back(std::move(text)); };
  }
  Status install(const NodeSource& from) { return install_node_runtime(dir(), sink(), from); }

  fs::path root_;
  std::optional<ScopedEnv> profile_;
  // Texts in the order they were reported; a test that runs two installations clears the list in
  // between.
  std::vector<std::string> statuses_;
};

TEST_F(NodeInstall, InstallsFromTheMirrorThenFindsItInstalled) {
  TestHttpServer server(ScriptedAnswer{.body = test_release().bytes});
  auto from = source(server);
  ASSERT_TRUE(check_node_runtime(dir(), sink(), from));

  EXPECT_EQ(read_file(dir() / "version"), "24.15.0");
  EXPECT_EQ(installed_node_exe(dir()), dir() / "bin/node");
  EXPECT_EQ(read_file(dir() / "LICENSE"), "license text\n");
  EXPECT_FALSE(fs::exists(staging()));
  EXPECT_EQ(server.requests().at(0).target, "/dist/v24.15.0/node-v24.15.0-linux-x64.tar.xz");
  // Stops the test here if there are fewer than three texts. With a single one, size() - 2 below
  // would wrap round to a huge index.
  ASSERT_GE(statuses_.size(), 3u);
  EXPECT_EQ(statuses_.front(), "正在安装运行环境");
  EXPECT_EQ(statuses_[statuses_.size() - 2], "正在安装运行环境 100%");
  EXPECT_EQ(statuses_.back(), "正在启动");

  std::string size = std::to_string(test_release().bytes.size());
  // The staging folder is gone by now, but the log still names the path the archive had there.
  fs::path archive = staging() / node_archive_name();
  std::string order;
  // Joins the expected lines into one pattern that demands this order. Each line is escaped first,
  // so "24.15.0" becomes "24\.15\.0", and "(.|\n)*" lets timestamps and other lines stand in
  // between, since a plain dot does not match a line break.
  for (const std::string& line :
       {"Node 目录 " + dir().string(), std::string("未安装 Node 24.15.0，开始安装"), "下载 Node " + from.url,
        "Node 安装包大小 " + size, "已保存 Node 安装包 " + size + " 字节 " + archive.string(),
        "Node 安装包校验通过 " + test_release().sha256, "解压 Node -xf " + archive.string(),
        "Node 已安装到 " + dir().string(), std::string("运行环境安装完成，继续启动")})
    order += "(.|\n)*" + std::regex_replace(line, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") + "\n";
  EXPECT_TRUE(std::regex_search(log(), std::regex(order))) << log();

  // The second start downloads nothing.
  statuses_.clear();
  // The version file and bin/node from the first run are enough: the request count stays at one
  // and no status is shown.
  ASSERT_TRUE(check_node_runtime(dir(), sink(), from));
  EXPECT_TRUE(logged("已安装 Node 24.15.0 " + (dir() / "bin/node").string()));
  EXPECT_EQ(server.requests().size(), 1u);
  EXPECT_TRUE(statuses_.empty());
}

TEST_F(NodeInstall, WrongDigestRemovesTheStagingFolder) {
  TestHttpServer server(ScriptedAnswer{.body = test_release().bytes});
  auto status = install(source(server, std::string(64, '0')));
  ASSERT_FALSE(status);
  // The message carries the digest computed from the download, not the expected one, so the log
  // reader can see what actually arrived.
  EXPECT_EQ(status.error(), "Node 安装包校验失败：" + test_release().sha256);
  EXPECT_FALSE(fs::exists(staging()));
  EXPECT_FALSE(fs::exists(dir()));
}

TEST_F(NodeInstall, DigestIsComparedIgnoringCaseOfTheComputedOne) {
  // The first argument is the computed digest and is the one folded to lower case. The last two
  // checks cover a digest that is one digit short, though it is a prefix of the expected one, and
  // one that differs in its final digit.
  EXPECT_TRUE(matches_node_digest(std::string(64, 'A'), std::string(64, 'a')));
  EXPECT_FALSE(matches_node_digest(std::string(64, 'a'), std::string(64, 'A')));  // expected is lower case
  EXPECT_FALSE(matches_node_digest(std::string(63, 'a'), std::string(64, 'a')));
  EXPECT_FALSE(matches_node_digest(std::string(63, 'a') + "b", std::string(64, 'a')));
}

TEST_F(NodeInstall, DownloadFailuresNameTheClientsError) {
  struct Case {
    const char* name;
    ScriptedAnswer answer;
    // Compared as a prefix, since the client may add details after it. For the garbage answer just
    // the installer's own lead-in is fixed.
    const char* error_start;
  } cases[] = {
      {"404", {.status = 404, .body = "no such release"},
       "下载 Node 失败：HTTP response code said error: The requested URL returned error: 404"},
      {"500", {.status = 500}, "下载 Node 失败：HTTP response code said error: The requested URL returned error: 500"},
      {"cut short", {.body = "partial", .length_text = "1000"}, "下载 Node 失败：Transferred a partial file"},
      {"hang", {.silent = true}, "下载 Node 失败：Timeout was reached"},
      {"garbage", {.raw = "\x16\x03garbage"}, "下载 Node 失败："},
      // libcurl refuses a Content-Length that is not a number as a malformed answer.
      {"bad length", {.body = "x", .length_text = "abc"},
       "下载 Node 失败：Weird server reply: Invalid Content-Length: value"},
  };
  for (auto& c : cases) {
    TestHttpServer server(c.answer);
    auto from = source(server);
    // Replaces the 20 seconds from source(), so the silent server is given up after 700 ms; the 5
    // second bound below would catch a timeout that is not obeyed.
    from.total_timeout = 700ms;
    auto started = std::chrono::steady_clock::now();
    auto status = install(from);
    ASSERT_FALSE(status) << c.name;
    EXPECT_TRUE(status.error().starts_with(c.error_start)) << c.name << ": " << status.error();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s) << c.name;
    // The cases share one root, so a folder left behind by one of them would also spoil the checks
    // of the next.
    EXPECT_FALSE(fs::exists(dir())) << c.name;
    EXPECT_FALSE(fs::exists(staging())) << c.name;
  }
}

TEST_F(NodeInstall, WithoutContentLengthShowsNoPercentages) {
  // With no announced length there is no total to divide by, so the percentages are left out and
  // the log gives the size as 未知. The installation itself still succeeds.
  TestHttpServer server(ScriptedAnswer{.body = test_release().bytes, .send_length = false, .chunk_size = 4096});
  ASSERT_TRUE(check_node_runtime(dir(), sink(), source(server)));
  EXPECT_EQ(statuses_, (std::vector<std::string>{"正在安装运行环境", "正在启动"}));
  EXPECT_TRUE(logged("Node 安装包大小 未知"));
}

TEST_F(NodeInstall, SizeLineTakesTheStrictDecimalRule) {
  // A leading plus sign is accepted and not repeated: "+1" is logged as 1, which also fits the
  // one-byte body. The digest does not match "x", so the result is dropped and just the log
  // counts.
  TestHttpServer server(ScriptedAnswer{.body = "x", .length_text = "+1"});
  (void)install(source(server));
  EXPECT_TRUE(logged("Node 安装包大小 1"));
}

TEST_F(NodeInstall, SizeLineIsWrittenOnceTheHeadersHaveArrived) {
  struct Case {
    const char* name;
    ScriptedAnswer answer;
    // Empty when no size line may appear at all, as for the 404, where the download ends before
    // the size is reported.
    std::vector<std::string> size_lines;
  } cases[] = {
      {"body cut before its first byte", {.body = "", .length_text = "1000"}, {"Node 安装包大小 1000"}},
      {"headers, then silence",
       {.raw = "HTTP/1.1 200 OK\r\nContent-Length: 2048\r\n\r\n", .keep_open = true},
       {"Node 安装包大小 2048"}},
      {"headers without a length, then a cut", {.raw = "HTTP/1.1 200 OK\r\n\r\n"}, {"Node 安装包大小 未知"}},
      {"an error status ends the download first", {.status = 404, .body = "gone"}, {}},
  };
  for (auto& c : cases) {
    // Removes the log of the round before; otherwise its size lines would be counted again in this
    // one.
    fs::remove_all(root_ / ".trevani");
    TestHttpServer server(c.answer);
    auto from = source(server);
    from.total_timeout = 700ms;
    (void)install(from);
    std::vector<std::string> size_lines;
    std::istringstream lines(log());
    // Cuts off whatever the log puts in front of the message, so the comparison does not depend on
    // a time.
    for (std::string line; std::getline(lines, line);)
      if (auto at = line.find("Node 安装包大小"); at != std::string::npos) size_lines.push_back(line.substr(at));
    EXPECT_EQ(size_lines, c.size_lines) << c.name;
  }
}

TEST_F(NodeInstall, SizeLineComesOnceAfterARedirect) {
  TestHttpServer server([](const test::SeenRequest& seen) {
    // Any path other than /final is redirected, which includes the download path that source()
    // asks for.
    if (seen.target != "/final") return ScriptedAnswer{.status = 302, .headers = {{"Location", "/final"}}};
    return ScriptedAnswer{.body = test_release().bytes};
  });
  ASSERT_TRUE(install(source(server)));
  std::string line = " Node 安装包大小 " + std::to_string(test_release().bytes.size()) + "\n";
  auto first = log().find(line);
  ASSERT_NE(first, std::string::npos) << log();
  // Searches on from the end of the first match and without a number, so a second size line would
  // be found even if it told the redirect's length.
  EXPECT_EQ(log().find("Node 安装包大小", first + line.size()), std::string::npos) << log();
}

TEST_F(NodeInstall, ReportsEveryFivePointsOnATenMillionByteArchive) {
  // Five percent is 500,000 bytes and a piece is at most 65,536, under one percent, so no step of
  // five is jumped over. The bytes are not the release, so the run ends at the checksum, after
  // 100%.
  TestHttpServer server(ScriptedAnswer{.body = std::string(10'000'000, 'n'), .chunk_size = 65536});
  auto status = install(source(server));
  EXPECT_TRUE(status.error().starts_with("Node 安装包校验失败：")) << status.error();
  // The opening text and then 5, 10 and so on up to 100 give 21 entries, each reported once.
  std::vector<std::string> expected{"正在安装运行环境"};
  for (int percent = 5; percent <= 100; percent += 5)
    expected.push_back("正在安装运行环境 " + std::to_string(percent) + "%");
  EXPECT_EQ(statuses_, expected);
  EXPECT_TRUE(logged("正在安装运行环境 55%"));
  EXPECT_TRUE(logged("Node 安装包大小 10000000"));
}

TEST_F(NodeInstall, LeftoverStagingFolderIsRemovedFirst) {
  // A file that the release does not contain, so it would show in the result if the old staging
  // folder were reused.
  write_file(staging() / "stale/junk", "from an interrupted run");
  TestHttpServer server(ScriptedAnswer{.body = test_release().bytes});
  ASSERT_TRUE(install(source(server)));
  EXPECT_FALSE(fs::exists(dir() / "stale"));
  EXPECT_FALSE(fs::exists(staging()));
  EXPECT_TRUE(installed_node_exe(dir()));
}

TEST_F(NodeInstall, AnotherVersionIsReplacedOnlyAfterTheNewOneIsReady) {
  write_file(dir() / "version", "24.15.1");
  write_file(dir() / "bin/node", "old");
  write_file(dir() / "old-only", "x");
  // The version must be equal, not just at least as high: 24.15.1 does not count as 24.15.0.
  ASSERT_FALSE(installed_node_exe(dir()));

  // A failed attempt leaves the old folder as it was.
  TestHttpServer broken(ScriptedAnswer{.body = test_release().bytes});
  ASSERT_FALSE(install(source(broken, std::string(64, 'f'))));
  // The digest is checked before the target folder is touched, so the failed download leaves the
  // old version in place.
  EXPECT_EQ(read_file(dir() / "version"), "24.15.1");

  TestHttpServer server(ScriptedAnswer{.body = test_release().bytes});
  ASSERT_TRUE(check_node_runtime(dir(), sink(), source(server)));
  EXPECT_EQ(read_file(dir() / "version"), "24.15.0");
  // The folder is replaced as a whole and not merged: a file known to the old version alone
  // disappears.
  EXPECT_FALSE(fs::exists(dir() / "old-only"));
}

TEST_F(NodeInstall, WhatCountsAsInstalled) {
  // White space around the version is ignored, including the vertical tab and the wide Unicode
  // spaces U+3000 and U+2003. Anything else beside the number, such as a leading v, a trailing dot
  // or a byte that is not UTF-8, makes it another version.
  struct Case {
    const char* version;
    bool exe;
    bool installed;
  } cases[] = {
      {"24.15.0", true, true},      {"24.15.0\n", true, true},    {"  24.15.0 \r\n", true, true},
      {"\u300024.15.0\u2003", true, true}, {"24.15.1", true, false}, {"v24.15.0", true, false},
      {"", true, false},            {"24.15.0\xff", true, false}, {"24.15.0", false, false},
      {"24.15.0\v", true, true},   {"24.15.0.", true, false},
  };
  for (const auto& c : cases) {
    // Without this the bin/node of an earlier case would still be there for the case that has
    // none.
    fs::remove_all(dir());
    write_file(dir() / "version", c.version);
    // An empty file without execute permission is enough, so the check looks for a file and does
    // not run it.
    if (c.exe) write_file(dir() / "bin/node", "");
    EXPECT_EQ(installed_node_exe(dir()).has_value(), c.installed) << c.version << " exe " << c.exe;
  }
  fs::remove_all(dir());
  write_file(dir() / "version", "24.15.0");
  fs::create_directories(dir() / "bin/node");  // a folder is not the program
  EXPECT_FALSE(installed_node_exe(dir()));
  EXPECT_FALSE(installed_node_exe(root_ / "nothing-here"));
}

TEST_F(NodeInstall, ArchiveThatDoesNotUnpack) {
  std::string not_tar = "this is not an archive";
  fs::path probe = root_ / "probe";
  write_file(probe, not_tar);
  // The digest of the served bytes is passed as the expected one, so the checksum step lets them
  // through and the failure comes from tar. The tool reads a file, hence the probe.
  auto digest = certutil_sha256(probe);
  ASSERT_TRUE(digest);
  TestHttpServer server(ScriptedAnswer{.body = not_tar});
  auto status = install(source(server, *digest));
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error(), "解压 Node 失败");
  EXPECT_FALSE(fs::exists(staging()));
  EXPECT_FALSE(fs::exists(dir()));
}

TEST_F(NodeInstall, TarThatCannotStartLeavesTheStagingFolder) {
  TestHttpServer server(ScriptedAnswer{.body = test_release().bytes});
  // sha256sum stays reachable through a link; tar is gone from PATH.
  fs::create_directories(root_ / "tools");
  fs::create_symlink("/usr/bin/sha256sum", root_ / "tools/sha256sum");
  // Set after test_release() was first called above, because building the archive needs tar
  // itself. The checksum still succeeds with this PATH, and the next step cannot start its
  // program.
  ScopedEnv path("PATH", (root_ / "tools").string());
  auto status = install(source(server));
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error(), "解压 Node 失败：No such file or directory");
  // Differs from a tar that ran and failed, after which the staging folder is removed.
  EXPECT_TRUE(fs::exists(staging() / node_archive_name()));
}

TEST_F(NodeInstall, ParentThatCannotBeMadeGivesTheFileSystemsText) {
  // A plain file takes the place of a parent folder, so creating the folders below it fails. The
  // system's text is passed on without a lead-in.
  write_file(root_ / "data", "a file where the data folder should be");
  TestHttpServer server(ScriptedAnswer{.body = test_release().bytes});
  auto status = install(source(server));
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error(), "Not a directory");
}

TEST_F(NodeInstall, RuntimeFolderWithoutParent) {
  TestHttpServer server(ScriptedAnswer{.body = test_release().bytes});
  // The relative path "node" has an empty parent path, so there is nowhere to put the staging
  // folder and the call is refused.
  auto status = install_node_runtime("node", sink(), source(server));
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error(), "找不到 Node 安装目录");
}

TEST(NodeRelease, NamesAndDefaultSource) {
  EXPECT_EQ(node_release_name(), "node-v24.15.0-linux-x64");
  EXPECT_EQ(node_archive_name(), "node-v24.15.0-linux-x64.tar.xz");
  auto source = default_node_source();
  EXPECT_TRUE(source.url.ends_with("/dist/v24.15.0/node-v24.15.0-linux-x64.tar.xz")) << source.url;
  // Lower case matters here: matches_node_digest does not fold the expected digest, so one in
  // capitals would never match.
  EXPECT_TRUE(std::regex_match(source.sha256, std::regex("[0-9a-f]{64}")));
  EXPECT_EQ(source.connect_timeout, 30s);
  EXPECT_EQ(source.total_timeout, 600s);
}

// Through the application handle: the data folder and the boot page.
class NodeRuntimeCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = make_temp_dir("node-check");
    fake_ = &testing::FakeBackend::install();
    fw::AppContext context;
    // The identifier becomes the folder name between the data folder and "node" in the paths
    // below.
    context.settings.identifier = "com.calderwyn.agent";
    app_.emplace(testing::make_fake_app(std::move(context)));
  }
  void TearDown() override { fs::remove_all(root_); }

  fs::path root_;
  testing::FakeBackend* fake_ = nullptr;
  std::optional<fw::AppHandle> app_;
};

TEST_F(NodeRuntimeCheck, RuntimeFolderFollowsXdgDataHome) {
  struct Case {
    // nullopt stands for a variable that is not set, which is kept apart from one set to an empty
    // text.
    std::optional<std::string> xdg, home;
    std::string dir;
  } cases[] = {
      {"/xdg", "/home/u", "/xdg/com.calderwyn.agent/node"},
      {"", "/home/u", "/home/u/.local/share/com.calderwyn.agent/node"},
      {"relative/dir", "/home/u", "/home/u/.local/share/com.calderwyn.agent/node"},
      {std::nullopt, "/home/u", "/home/u/.local/share/com.calderwyn.agent/node"},
  };
  for (const auto& c : cases) {
    // Both overrides last for one round of the loop. An unset, empty or relative XDG_DATA_HOME
    // falls back to .local/share below HOME.
    ScopedEnv xdg("XDG_DATA_HOME", c.xdg), home("HOME", c.home);
    auto dir = node_dir(*app_);
    ASSERT_TRUE(dir);
    EXPECT_EQ(dir->string(), c.dir);
  }
  ScopedEnv xdg("XDG_DATA_HOME", std::nullopt), home("HOME", std::nullopt);
  auto dir = node_dir(*app_);
  ASSERT_FALSE(dir);
  EXPECT_FALSE(dir.error().empty());
  // ensure_node_runtime hands on the folder's error unchanged and does not begin an installation.
  EXPECT_EQ(ensure_node_runtime(*app_).error(), dir.error());
}

TEST_F(NodeRuntimeCheck, InstallShowsItsStatusesInTheBootWindow) {
  ScopedEnv xdg("XDG_DATA_HOME", root_.string()), profile("USERPROFILE", root_.string());
  fw::WindowConfig config;
  config.label = "setup";
  ASSERT_TRUE(app_->build_window(config));
  // No length is sent, so there are no percentages and the window gets exactly the opening and the
  // closing text.
  TestHttpServer server(ScriptedAnswer{.body = test_release().bytes, .send_length = false});
  NodeSource from;
  from.url = server.url(node_download_path());
  from.sha256 = test_release().sha256;
  ASSERT_TRUE(ensure_node_runtime(*app_, from));
  EXPECT_TRUE(installed_node_exe(root_ / "com.calderwyn.agent/node"));
  fake_->drain();
  // Each status reaches the window as one script call, in the order in which it was reported.
  EXPECT_EQ(fake_->window("setup")->calls_starting("eval"),
            (std::vector<std::string>{"eval " + boot_status_script("正在安装运行环境"),
                                      "eval " + boot_status_script("正在启动")}));
}

}  // namespace
}  // namespace trevani
