/*
 * Tests where the boot log is placed, how its lines look in the file and on stderr, and that a
 * failed write stays harmless. Environment overrides point the writing tests at folders of their
 * own.
 */
#include "gateway/boot_log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "support/scoped_env.h"

namespace trevani {
namespace {

// A file that cannot be opened gives an empty string, so the comparison fails instead of the read.
std::string read(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(BootLog, PathFollowsProfileThenHomeThenWorkingDir) {
  ScopedEnv profile("USERPROFILE", "/p"), home("HOME", "/h");
  EXPECT_EQ(boot_log_path(), "/p/.trevani/logs/boot.log");
  // The overrides stack up: each stays in force until the test ends, so from here on only HOME
  // matters.
  ScopedEnv no_profile("USERPROFILE", std::nullopt);
  EXPECT_EQ(boot_log_path(), "/h/.trevani/logs/boot.log");
  ScopedEnv empty_home("HOME", "");
  EXPECT_EQ(boot_log_path(), ".trevani/logs/boot.log");  // present but empty still counts
  // Unset differs from empty: the folder becomes ".", which shows as a leading "./".
  ScopedEnv no_home("HOME", std::nullopt);
  EXPECT_EQ(boot_log_path(), "./.trevani/logs/boot.log");
}

TEST(BootLog, AppendsTimeStampedLinesCreatingFolders) {
  auto dir = std::filesystem::temp_directory_path() / ("bootlog-" + std::to_string(getpid()));
  // The log is appended to, and leftovers would break the match over the whole file.
  std::filesystem::remove_all(dir);
  ScopedEnv profile("USERPROFILE", dir.string());
  write_boot_log("开始初始化");
  write_boot_log("");
  write_boot_log("two\nlines");
  auto text = read(dir / ".trevani/logs/boot.log");
  // A message of two lines gets one time stamp, on its first line.
  std::regex shape(
      "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d 开始初始化\n"
      "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d \n"
      "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d two\nlines\n");
  EXPECT_TRUE(std::regex_match(text, shape)) << text;
  std::filesystem::remove_all(dir);
}

TEST(BootLog, EchoCarriesTheWholeLineWithItsNulBytes) {
  auto dir = std::filesystem::temp_directory_path() / ("bootlog-nul-" + std::to_string(getpid()));
  ScopedEnv profile("USERPROFILE", dir.string());
  // The explicit length, 6 + 1 + 5 = 12, keeps the part after the NUL byte.
  const std::string text("before\0after", 12);
  ::testing::internal::CaptureStderr();
  write_boot_log(text);
  std::string echoed = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(std::regex_match(echoed, std::regex("trevani: \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d .*\n")))
      << echoed;
  EXPECT_TRUE(echoed.ends_with(" " + text + "\n")) << echoed;
  EXPECT_TRUE(read(dir / ".trevani/logs/boot.log").ends_with(" " + text + "\n"));
  std::filesystem::remove_all(dir);
}

TEST(BootLog, UnwritableFileNeverStopsTheCaller) {
  auto dir = std::filesystem::temp_directory_path() / ("bootlog-ro-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir / ".trevani");
  std::ofstream(dir / ".trevani/logs");  // a file where the folder should be
  ScopedEnv profile("USERPROFILE", dir.string());
  // Returning normally is the main check here; an exception would fail the test.
  write_boot_log("still fine");
  EXPECT_FALSE(std::filesystem::exists(dir / ".trevani/logs/boot.log"));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace trevani
