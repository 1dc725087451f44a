#include "platform/file_lock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/process.h"

namespace trevani::platform {
namespace {

namespace fs = std::filesystem;

struct LockFile {
  LockFile() {
    std::string pattern = (fs::temp_directory_path() / "file-lock-XXXXXX").string();
    dir = mkdtemp(pattern.data());
  }
  ~LockFile() { fs::remove_all(dir); }
  std::string path() const { return (dir / "app.lock").string(); }
  fs::path dir;
};

TEST(FileLock, OneHolderAtATime) {
  LockFile file;
  auto first = FileLock::try_take(file.path());
  ASSERT_TRUE(first && *first) << (first ? "" : first.error());
  struct stat info {};
  ASSERT_EQ(::stat(file.path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  auto second = FileLock::try_take(file.path());
  ASSERT_TRUE(second);
  EXPECT_FALSE(*second) << "taken while the first holds it";

  first->reset();
  auto third = FileLock::try_take(file.path());
  ASSERT_TRUE(third);
  EXPECT_TRUE(*third) << "free once the first is dropped";
}

TEST(FileLock, AChildStartedMeanwhileDoesNotKeepIt) {
  LockFile file;
  auto lock = FileLock::try_take(file.path());
  ASSERT_TRUE(lock && *lock);
  auto child = spawn_with_pipes(tool_command("sleep", {"30"}));
  ASSERT_TRUE(child) << child.error();
  lock->reset();
  auto again = FileLock::try_take(file.path());
  EXPECT_TRUE(again && *again) << "the child holds the lock";
  (void)child->terminate();
  (void)child->wait();
}

TEST(FileLock, ALinkIsNotFollowedAndAMissingFolderIsAnError) {
  LockFile file;
  fs::create_symlink(file.dir / "elsewhere", file.path());
  EXPECT_FALSE(FileLock::try_take(file.path()));
  EXPECT_FALSE(fs::exists(file.dir / "elsewhere"));
  EXPECT_FALSE(FileLock::try_take((file.dir / "missing/app.lock").string()));
}

}  // namespace
}  // namespace trevani::platform
