#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "gateway/node_runtime.h"
#include "support/stand_in_tools.h"

namespace trevani {
namespace {

namespace fs = std::filesystem;

const std::string abc_digest = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
const std::string abc_upper = "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD";

TEST(DigestToolOutput, AcceptsTheKnownShapes) {
  std::string pairs;
  for (std::size_t i = 0; i < abc_upper.size(); i += 2) pairs += abc_upper.substr(i, 2) + " ";
  struct Case {
    std::string output;
    std::optional<std::string> digest;
  } cases[] = {
      {abc_digest + "  -\n", abc_digest},
      {abc_upper + "\n", abc_digest},
      {"SHA256 hash of file x:\r\n" + pairs + "\r\nCertUtil: -hashfile command completed successfully.\r\n", abc_digest},
      {abc_digest + " node.tar.xz\n", abc_digest},
      {"\u3000" + abc_digest + "\u2003trailing\n", abc_digest},
      {abc_digest, abc_digest},
      {abc_digest.substr(1) + "\n", std::nullopt},
      {abc_digest + "0\n", std::nullopt},
      {"g" + abc_digest.substr(1) + "\n", std::nullopt},
      {abc_digest.substr(0, 32) + "\v" + abc_digest.substr(32) + "\n", std::nullopt},
      {"", std::nullopt},
      {"no digest here\n\n", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(digest_from_tool_output(c.output), c.digest) << c.output;
}

TEST(StripAsciiWhitespace, RemovesOnlyTheFiveAsciiBlanks) {
  EXPECT_EQ(strip_ascii_whitespace(" a\tb\nc\fd\re "), "abcde");
  EXPECT_EQ(strip_ascii_whitespace("a\vb\u00a0c"), "a\vb\u00a0c");
}

class DigestTool : public ::testing::Test {
 protected:
  fs::path file(const std::string& name, const std::string& bytes) {
    auto path = dir_ / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_ = [] {
    std::string pattern = (fs::temp_directory_path() / "digest-XXXXXX").string();
    return fs::path(mkdtemp(pattern.data()));
  }();
};

TEST_F(DigestTool, RealToolReadsTheFileOnStandardInput) {
  EXPECT_EQ(certutil_sha256(file("plain", "abc")).value(), abc_digest);
  // Names sha256sum would escape in its output.
  EXPECT_EQ(certutil_sha256(file("back\\slash\nnew line", "abc")).value(), abc_digest);
  auto missing = certutil_sha256(dir_ / "missing");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "校验 Node 失败：No such file or directory");
}

TEST_F(DigestTool, StandInOutputsGoThroughTheParser) {
  auto archive = file("archive", "abc");
  struct Case {
    std::string body;
    std::string result;
  } cases[] = {
      {"printf '%s\\n' '" + abc_upper + "'", abc_digest},
      {"printf '%s  -\\n' '" + abc_digest + "'", abc_digest},
      {"printf 'first line\\r\\n%s\\r\\n' '" + abc_digest + "'", abc_digest},
      {"printf 'nothing useful\\n'", "校验 Node 失败"},
      {"printf ''", "校验 Node 失败"},
      {"printf ' tool broke \\n' >&2; exit 2", "校验 Node 失败：tool broke"},
      {"printf '\\377bad\\n' >&2; exit 1", "校验 Node 失败：\uFFFDbad"},
  };
  for (const auto& c : cases) {
    StandInTools tools;
    tools.add("sha256sum", c.body);
    auto digest = certutil_sha256(archive);
    EXPECT_EQ(digest ? *digest : digest.error(), c.result) << c.body;
    EXPECT_EQ(tools.calls(), std::vector<std::string>{"sha256sum "});  // no arguments: the file is on stdin
  }
}

TEST_F(DigestTool, MissingToolCannotStart) {
  StandInTools tools;  // PATH holds nothing
  auto digest = certutil_sha256(file("archive", "abc"));
  ASSERT_FALSE(digest);
  EXPECT_EQ(digest.error(), "校验 Node 失败：No such file or directory");
}

}  // namespace
}  // namespace trevani
