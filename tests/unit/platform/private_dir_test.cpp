#include "platform/private_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "support/scoped_env.h"

namespace trevani::platform {
namespace {

namespace fs = std::filesystem;

constexpr uid_t someone_else = 4242;

struct TempRoot {
  TempRoot() {
    std::string pattern = (fs::temp_directory_path() / "private-dir-XXXXXX").string();
    path = mkdtemp(pattern.data());
  }
  ~TempRoot() { fs::remove_all(path); }
  fs::path path;
};

mode_t mode_of(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

TEST(PrivateDir, MakesAMissingFolderForThisUserAlone) {
  TempRoot root;
  auto made = make_private_dir((root.path / "run").string());
  ASSERT_TRUE(made) << made.error();
  EXPECT_EQ(mode_of(root.path / "run"), 0700u);
  EXPECT_TRUE(make_private_dir(*made)) << "a private folder that is there is used as it is";
}

TEST(PrivateDir, RefusesAndLeavesAloneWhatIsNotOursAlone) {
  struct Case {
    const char* what;
    void (*plant)(const fs::path& at, const fs::path& root);
    bool needs_root;
  };
  const std::vector<Case> cases = {
      {"open to others", [](const fs::path& at, const fs::path&) {
         fs::create_directory(at);
         ::chmod(at.c_str(), 0755);
       }, false},
      {"enterable by others", [](const fs::path& at, const fs::path&) {
         fs::create_directory(at);
         ::chmod(at.c_str(), 0701);
       }, false},
      {"a link to a private folder", [](const fs::path& at, const fs::path& root) {
         fs::create_directory(root / "target");
         ::chmod((root / "target").c_str(), 0700);
         fs::create_directory_symlink(root / "target", at);
       }, false},
      {"a plain file", [](const fs::path& at, const fs::path&) { std::ofstream(at) << "x"; }, false},
      {"another user's, mode 0700", [](const fs::path& at, const fs::path&) {
         fs::create_directory(at);
         ::chmod(at.c_str(), 0700);
         ASSERT_EQ(::chown(at.c_str(), someone_else, someone_else), 0);
       }, true},
  };
  for (const auto& c : cases) {
    if (c.needs_root && ::geteuid() != 0) continue;
    TempRoot root;
    fs::path at = root.path / "run";
    c.plant(at, root.path);
    mode_t before = mode_of(at);
    EXPECT_FALSE(make_private_dir(at.string())) << c.what;
    EXPECT_FALSE(is_private_dir(at.string())) << c.what;
    EXPECT_EQ(mode_of(at), before) << c.what << ": a planted folder is never changed";
  }
}

TEST(PrivateRuntimeDir, TakesTheFirstPrivateCandidate) {
  TempRoot root;
  fs::path runtime = root.path / "xdg-run", tmp = root.path / "tmp", data = root.path / "data";
  fs::create_directory(runtime);
  fs::create_directory(tmp);
  ::chmod(tmp.c_str(), 01777);  // shared, like /tmp
  ScopedEnv xdg_data("XDG_DATA_HOME", data.string());
  ScopedEnv tmpdir("TMPDIR", tmp.string());
  const std::string per_user = (tmp / ("app.id-" + std::to_string(::geteuid()))).string();

  ::chmod(runtime.c_str(), 0700);
  {
    ScopedEnv xdg("XDG_RUNTIME_DIR", runtime.string());
    EXPECT_EQ(*private_runtime_dir("app.id"), (runtime / "app.id").string());
    EXPECT_EQ(mode_of(runtime / "app.id"), 0700u);
  }
  ::chmod(runtime.c_str(), 0755);  // not as the runtime folder must be: passed over
  {
    ScopedEnv xdg("XDG_RUNTIME_DIR", runtime.string());
    EXPECT_EQ(*private_runtime_dir("app.id"), per_user);
  }
  ScopedEnv no_xdg("XDG_RUNTIME_DIR", std::nullopt);
  EXPECT_EQ(*private_runtime_dir("app.id"), per_user);
  EXPECT_EQ(mode_of(per_user), 0700u);

  // Someone else got to the per-user name first: their folder is passed over.
  fs::remove(per_user);
  fs::create_directory(per_user);
  ::chmod(per_user.c_str(), 0777);
  auto fallback = private_runtime_dir("app.id");
  ASSERT_TRUE(fallback) << fallback.error();
  EXPECT_EQ(*fallback, (data / "app.id" / "run").string());
  EXPECT_EQ(mode_of(*fallback), 0700u);
  EXPECT_EQ(mode_of(per_user), 0777u);
}

}  // namespace
}  // namespace trevani::platform
