/*
 * Drives install_package and recover_install_folder on real folders in a temporary directory.
 * InstallTest builds an installed 2.0.0 folder and a packed 2.1.0 one; the tests then alter either
 * side, or replace single SwapSteps, and compare folder listings to see which version is in place
 * and whether a working folder stayed behind. InterruptedInstall starts this same test binary as a
 * child that runs InstallChild, stops it part way and checks what recovery makes of the remains.
 */
#include "framework/updater/package_install.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <thread>

#include <gtest/gtest.h>

#include "framework/updater/folder_swap.h"
#include "unit/framework/updater/updater_fixtures.h"

namespace trevani::fw {
namespace {

using test::TempDir;

class InstallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::make_app_folder(app(), "2.0.0");
    test::make_app_folder(dir_ / "new", "2.1.0");
    // MARKER exists only in the new build, so finding it in the app folder means the swap has
    // happened. It has to be on the install list, since a package with an unlisted entry is
    // refused.
    test::write_file(dir_ / "new/MARKER", "new build");
    test::add_to_install_list(dir_ / "new", "MARKER");
    test::pack_folder(dir_ / "new", package());
    // Both listings are taken before a test acts: a refused install must leave the old one, a
    // finished install the new one.
    old_listing_ = test::folder_listing(app());
    new_listing_ = test::folder_listing(dir_ / "new");
  }
  std::string app() const { return dir_ / "app"; }
  std::string package() const { return dir_ / "new.tar.gz"; }
  InstallTarget target() const { return {app(), "trevani"}; }
  // True if a staged, retired or download folder remains; after an install or a recovery none of
  // them should.
  bool leftovers() const {
    return std::filesystem::exists(staged_folder(app())) ||
           std::filesystem::exists(retired_folder(app())) ||
           std::filesystem::exists(download_folder(app()));
  }

  TempDir dir_;
  std::string old_listing_, new_listing_;
};

TEST_F(InstallTest, SwapsTheNewVersionIn) {
  auto status = install_package(package(), target(), {});
  ASSERT_TRUE(status.ok()) << status.error();
  EXPECT_EQ(test::folder_listing(app()), new_listing_);
  EXPECT_FALSE(leftovers());
}

TEST_F(InstallTest, FallsBackToTwoRenamesWithoutExchange) {
  auto steps = SwapSteps::system();
  // The comma expression sets errno and then returns -1, as a failing system call would, which
  // makes install_package go on to plain renames.
  steps.exchange = [](const std::string&, const std::string&) { return errno = EINVAL, -1; };
  auto status = install_package(package(), target(), {}, steps);
  ASSERT_TRUE(status.ok()) << status.error();
  EXPECT_EQ(test::folder_listing(app()), new_listing_);
  EXPECT_FALSE(leftovers());
}

TEST_F(InstallTest, RollsBackWhenTheNewVersionCannotBeRenamedIn) {
  auto steps = SwapSteps::system();
  steps.exchange = [](const std::string&, const std::string&) { return errno = EINVAL, -1; };
  int renames = 0;
  // The real step is kept so that the replacement can pass on the renames it does not fail.
  auto real = steps.rename;
  steps.rename = [&](const std::string& from, const std::string& to) {
    if (++renames == 2) return errno = EIO, -1;  // staged → install folder
    return real(from, to);
  };
  auto status = install_package(package(), target(), {}, steps);
  EXPECT_EQ(status.error(), "cannot put the new version in place: Input/output error");
  // The three are the old folder moved aside, the new one failing to move in, and the old one
  // moved back.
  EXPECT_EQ(renames, 3);
  EXPECT_EQ(test::folder_listing(app()), old_listing_);
  EXPECT_FALSE(leftovers());
}

TEST_F(InstallTest, RefusesAPackageWithoutTheExecutable) {
  std::filesystem::remove(dir_ / "new/trevani");
  // SetUp has already packed the folder, so it must be packed again for the removal to reach the
  // package.
  test::pack_folder(dir_ / "new", package());
  auto status = install_package(package(), target(), {});
  EXPECT_EQ(status.error(), "the package holds no executable trevani at its top");
  EXPECT_EQ(test::folder_listing(app()), old_listing_);
  EXPECT_FALSE(leftovers());
}

TEST_F(InstallTest, AnUnsafePackageLeavesTheAppUntouched) {
  PackageLimits limits;
  // The package from SetUp holds seven entries, among them trevani, VERSION and MARKER, so a limit
  // of two is exceeded.
  limits.max_entries = 2;
  auto status = install_package(package(), target(), limits);
  EXPECT_EQ(status.error(), "the package holds more than 2 entries");
  EXPECT_EQ(test::folder_listing(app()), old_listing_);
  EXPECT_FALSE(leftovers());
}

TEST_F(InstallTest, ReplacesOnlyAFolderThatAnInstallMadeAndHoldsNothingElse) {
  struct Case {
    const char* name;
    std::function<void()> make;
    std::string error;
  } cases[] = {
      {"a user's file", [&] { test::write_file(app() + "/thesis.odt", "my thesis"); },
       "the app folder " + app() +
           " holds files that are not the app's, which an update would delete: thesis.odt"},
      {"many of them",
       [&] {
         // Seven stray files show where the message stops naming them: five are listed and 7 - 5 =
         // 2 are only counted.
         for (const char* name : {"a", "b", "c", "d", "e", "f", "g"}) test::write_file(app() + "/" + name, name);
       },
       "the app folder " + app() +
           " holds files that are not the app's, which an update would delete: a, b, c, d, e and 2 more"},
      {"a build folder",
       [&] {
         // Without this list the folder does not count as an install, so the message is about that
         // and not about the stray CMakeCache.txt.
         std::filesystem::remove(app() + "/installed-files.txt");
         test::write_file(app() + "/CMakeCache.txt", "CMAKE_BUILD_TYPE:STRING=RelWithDebInfo\n");
       },
       "the app folder " + app() +
           " was not made by an install (it has no installed-files.txt), so an update would "
           "replace everything in it"},
      {"a damaged list", [&] { test::add_to_install_list(app(), "../home"); },
       "the app folder " + app() + "/installed-files.txt is damaged: it names \"../home\""},
  };
  for (const auto& c : cases) {
    // Each row damages the folder, so the next one starts from a fresh copy.
    std::filesystem::remove_all(app());
    test::make_app_folder(app(), "2.0.0");
    c.make();
    // Taken after make(), because old_listing_ lacks what the row has just changed.
    auto before = test::folder_listing(app());
    auto status = install_package(package(), target(), {});
    EXPECT_EQ(status.error(), c.error) << c.name;
    EXPECT_EQ(test::folder_listing(app()), before) << c.name;
    EXPECT_FALSE(leftovers()) << c.name;
  }
}

TEST_F(InstallTest, AnInstallMovedAsAWholeStaysAnInstall) {
  std::filesystem::rename(app(), dir_ / "moved");
  // The target is written out here because target() still names the old place.
  auto status = install_package(package(), {dir_ / "moved", "trevani"}, {});
  ASSERT_TRUE(status.ok()) << status.error();
  EXPECT_EQ(test::folder_listing(dir_ / "moved"), new_listing_);
}

TEST_F(InstallTest, RefusesAPackageThatIsNotAnInstall) {
  struct Case {
    const char* name;
    std::function<void()> make;
    std::string error;
  } cases[] = {
      {"no list", [&] { std::filesystem::remove(dir_ / "new/installed-files.txt"); },
       "the package holds no installed-files.txt"},
      {"unlisted entry", [&] { test::write_file(dir_ / "new/extra", "x"); },
       "the package holds entries its installed-files.txt does not name: extra"},
  };
  for (const auto& c : cases) {
    // The package is built anew for each row, so that a change from the row before cannot cause
    // the refusal.
    std::filesystem::remove_all(dir_ / "new");
    test::make_app_folder(dir_ / "new", "2.1.0");
    c.make();
    test::pack_folder(dir_ / "new", package());
    auto status = install_package(package(), target(), {});
    EXPECT_EQ(status.error(), c.error) << c.name;
    EXPECT_EQ(test::folder_listing(app()), old_listing_) << c.name;
    EXPECT_FALSE(leftovers()) << c.name;
  }
}

TEST_F(InstallTest, InstalledModesAreNeverWritableByOthers) {
  // A package made where everything was 0777 (or 0666), installed over a
  // folder that was 0777, under a umask that would hide nothing or too much.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_ / "new")) {
    // Folders need the execute bit to be entered, so they get 0777 like the program; plain files
    // get 0666.
    bool executable = entry.is_directory() || entry.path().filename() == "trevani";
    ::chmod(entry.path().c_str(), executable ? 0777 : 0666);
  }
  test::pack_folder(dir_ / "new", package());
  // Under umask 0000 the modes from the package would pass through unchanged, and under 0077 new
  // files would end up as 0700 or 0600. Expecting 0755 and 0644 both times shows that the result
  // does not depend on the umask.
  for (mode_t mask : {0000, 0077}) {
    std::filesystem::remove_all(app());
    test::make_app_folder(app(), "2.0.0");
    ::chmod(app().c_str(), 0777);
    // The umask belongs to the whole process, so it is changed around the install alone and put
    // back before an ASSERT can leave the test.
    mode_t old_mask = ::umask(mask);
    auto status = install_package(package(), target(), {});
    ::umask(old_mask);
    ASSERT_TRUE(status.ok()) << status.error();
    std::map<std::string, mode_t> modes;
    struct stat st;
    ASSERT_EQ(::stat(app().c_str(), &st), 0);
    // The mask drops the file type bits and keeps the permissions with setuid, setgid and sticky,
    // so a stray special bit would show up as well.
    modes["."] = st.st_mode & 07777;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(app())) {
      // lstat describes the entry itself, where stat would follow a link to its target.
      ASSERT_EQ(::lstat(entry.path().c_str(), &st), 0);
      modes[std::filesystem::relative(entry.path(), app()).string()] = st.st_mode & 07777;
    }
    std::map<std::string, mode_t> expected = {
        {".", 0755}, {"trevani", 0755}, {"gateway", 0755}, {"gateway/main", 0755},
        {"gateway/main/cli.js", 0644}, {"VERSION", 0644}, {"MARKER", 0644},
        {"installed-files.txt", 0644}};
    EXPECT_EQ(modes, expected) << "umask " << mask;
  }
}

TEST_F(InstallTest, RefusesALinkThatWouldPointOutsideAfterTheSwap) {
  // Resolved on disk, "s/../app.update-new" is the staging folder itself, so
  // the link seems to stay inside; once the folder is renamed it leads out.
  std::filesystem::rename(dir_ / "new/trevani", dir_ / "new/payload");
  std::filesystem::create_symlink(".", dir_ / "new/s");
  // Since s is ".", "s/.." is the parent of the staging folder, and app.update-new in there is the
  // staging folder again. After the swap the folder is called app, and the same path names a
  // sibling outside it.
  std::filesystem::create_symlink("s/../app.update-new/payload", dir_ / "new/trevani");
  // Both added names go on the list, so that the refusal is about the link and not about unlisted
  // entries.
  test::add_to_install_list(dir_ / "new", "payload");
  test::add_to_install_list(dir_ / "new", "s");
  test::pack_folder(dir_ / "new", package());
  auto status = install_package(package(), target(), {});
  EXPECT_EQ(status.error(), "the package holds a link that points outside it: trevani");
  EXPECT_EQ(test::folder_listing(app()), old_listing_);
  EXPECT_FALSE(leftovers());
}

TEST_F(InstallTest, AnUnwritableInstallFolderFailsBeforeAnythingIsTouched) {
  // Root may write anywhere except into immutable folders.
  bool root = ::geteuid() == 0;
  // Root sets the immutable flag; other users get a ready-made success here, so the check below
  // serves both, and lose the write bits on the next line.
  auto locked = root ? platform::run_captured({"chattr", {"+i", app()}, std::nullopt, {}, std::nullopt})
                     : Result<platform::Completed>(platform::Completed{0, "", ""});
  if (!root) ::chmod(app().c_str(), 0555);
  // Some file systems and containers do not allow the immutable flag, and without a locked folder
  // the test would prove nothing.
  if (!locked || !locked->succeeded()) GTEST_SKIP() << "cannot make a folder read-only here";
  auto status = install_package(package(), target(), {});
  // The lock is undone before the results are checked, since an immutable folder can be neither
  // changed nor deleted afterwards.
  if (root) test::run_tool("chattr", {"-i", app()});
  else ::chmod(app().c_str(), 0755);
  // rfind from position 0 tests for a prefix; the system's reason that follows is left open, as
  // root and other users are stopped in different ways.
  EXPECT_EQ(status.error().rfind("the install folder is not writable: " + app() + ": ", 0), 0u)
      << status.error();
  EXPECT_EQ(test::folder_listing(app()), old_listing_);
  EXPECT_FALSE(leftovers());
}

TEST_F(InstallTest, RecoversWhatAnInterruptedInstallLeft) {
  // The flags tell which folders exist when recovery starts. The expected version is 2.0.0 in
  // every row: a staged copy is thrown away even when the app folder is missing, since it may be
  // incomplete.
  struct Case {
    const char* name;
    bool app, staged, retired, download;
    const char* expected_version;  // in the install folder afterwards
  } cases[] = {
      {"downloading", true, false, false, true, "2.0.0"},
      {"unpacking", true, true, false, true, "2.0.0"},
      {"removing the old copy", true, false, true, false, "2.0.0"},
      {"between the two renames", false, true, true, true, "2.0.0"},
      {"nothing left", true, false, false, false, "2.0.0"},
  };
  for (const auto& c : cases) {
    std::filesystem::remove_all(app());
    std::filesystem::remove_all(staged_folder(app()));
    std::filesystem::remove_all(retired_folder(app()));
    // When the app folder is missing, the retired folder holds the one whole copy of the old
    // version, and recovery has to move it back.
    test::make_app_folder(c.app ? app() : retired_folder(app()), "2.0.0");
    if (c.download) test::write_file(download_folder(app()) + "/package.tar.gz", "part");
    if (c.staged) test::make_app_folder(staged_folder(app()), "2.1.0-partial");
    // With the app folder in place, the retired one is a half-deleted remainder; its odd VERSION
    // text would show up below if recovery restored it.
    if (c.retired && c.app) test::write_file(retired_folder(app()) + "/VERSION", "half removed");
    auto status = recover_install_folder(app());
    ASSERT_TRUE(status.ok()) << c.name << ": " << status.error();
    EXPECT_EQ(test::read_file(app() + "/VERSION"), c.expected_version) << c.name;
    EXPECT_FALSE(leftovers()) << c.name;
  }
}

TEST_F(InstallTest, TheStartsCleanUpLeavesAnInstallUnderWayAlone) {
  test::write_file(download_folder(app()) + "/package.tar.gz", "arriving");
  {
    InstallClaim install;
    ASSERT_TRUE(install.held());
    // A second claim fails while the first lives, even within one process.
    EXPECT_FALSE(InstallClaim().held());
    // Recovery reports success without cleaning up while an install holds the claim, so the
    // arriving download survives.
    ASSERT_TRUE(recover_install_folder(app()).ok());
    EXPECT_EQ(test::read_file(download_folder(app()) + "/package.tar.gz"), "arriving");
  }
  // The claim ended with the block above, so the same call now removes the download.
  ASSERT_TRUE(recover_install_folder(app()).ok());
  EXPECT_FALSE(leftovers());
  // This would fail if recovery kept a claim of its own after returning.
  EXPECT_TRUE(InstallClaim().held());
}

// Run in a child process by the test below: one install, killed somewhere.
TEST(InstallChild, InstallsOnePackage) {
  // In a normal run of the tests the variable is not set and the test skips itself.
  const char* job = std::getenv("TREVANI_TEST_INSTALL_JOB");
  if (!job) GTEST_SKIP() << "runs only as the child of InterruptedInstall";
  std::string text = job;
  // run_child joins the package path and the app folder with a bar. The split is at the first one,
  // so the package path must not contain a bar.
  auto bar = text.find('|');
  auto status = install_package(text.substr(0, bar), {text.substr(bar + 1), "trevani"}, {});
  ASSERT_TRUE(status.ok()) << status.error();
}

// Adds a child process that can be stopped in the middle of an install, which the test process
// could not do to itself and still check the result.
class InterruptedInstall : public InstallTest {
 protected:
  // Starts the child and kills it as soon as cut() holds (checked about every
  // 100 µs for up to 20 s). False when the child finished first.
  bool run_child(const std::function<bool()>& cut) {
    // /proc/self/exe names the running test binary, so the child is this same program, with a
    // filter that picks the one install test.
    platform::Command command{"/proc/self/exe", {"--gtest_filter=InstallChild.InstallsOnePackage"},
                              std::nullopt, {{"TREVANI_TEST_INSTALL_JOB", package() + "|" + app()}},
                              std::nullopt};
    auto child = platform::spawn_with_pipes(command);
    EXPECT_TRUE(child.ok());
    if (!child) return false;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // A child still running at the deadline is stopped as well, and the result is true as if cut()
    // had held.
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      // WNOHANG makes waitpid return at once, with the pid only when the child has ended. Asking
      // this before cut() keeps an install that has already finished from counting as interrupted.
      if (::waitpid(child->pid(), &status, WNOHANG) == child->pid()) return false;
      if (cut()) break;
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    (void)child->terminate();
    (void)child->wait();
    return true;
  }
  // Every run needs this first, because a cut that comes late leaves the new version in the
  // folder.
  void fresh_old_app() {
    std::filesystem::remove_all(app());
    test::make_app_folder(app(), "2.0.0");
    fill(app());
  }
  // Enough files on both sides that unpacking and removing the old copy take a while.
  static void fill(const std::string& dir) {
    // 300 files of 4000 bytes make 1.2 MB on each side. They go below gateway and not at the top,
    // where a name missing from the install list gets the folder refused.
    for (int i = 0; i < 300; ++i)
      test::write_file(dir + "/gateway/node_modules/m" + std::to_string(i) + ".js", std::string(4000, 'm'));
  }
};

TEST_F(InterruptedInstall, NeverLeavesTheFolderHalfReplaced) {
  fill(dir_ / "new");
  // SetUp packed and listed the folder before the extra files were there, so both steps are
  // repeated.
  test::pack_folder(dir_ / "new", package());
  new_listing_ = test::folder_listing(dir_ / "new");
  fresh_old_app();
  old_listing_ = test::folder_listing(app());
  auto staged = staged_folder(app());
  auto marker = app() + "/MARKER";
  // Each stage pairs a moment to stop the child with the version that must be there after
  // recovery. Stopped while unpacking, the app folder is still the old one. Once MARKER is in the
  // app folder while the staged folder still exists, the two have been exchanged and the old copy
  // is being removed under the staged name, so the new version must stay.
  struct Stage {
    const char* name;
    std::function<bool()> cut;
    const std::string* expected;
  } stages[] = {
      {"while unpacking", [&] { return std::filesystem::exists(staged + "/gateway"); }, &old_listing_},
      {"while removing the old copy",
       [&] { return std::filesystem::exists(marker) && std::filesystem::exists(staged); }, &new_listing_},
      {"at once", [] { return true; }, &old_listing_},
  };
  for (const auto& stage : stages) {
    int cut = 0;
    // Whether the cut comes in time is a race between two processes, so each stage gets five
    // tries.
    for (int run = 0; run < 5; ++run) {
      fresh_old_app();
      // A finished install says nothing about interruption, so such a run is left out of the
      // count.
      if (!run_child(stage.cut)) continue;  // finished before the moment came
      ++cut;
      // Recovery runs with the child gone, as the next start of the app would find the folder.
      auto status = recover_install_folder(app());
      ASSERT_TRUE(status.ok()) << stage.name << ": " << status.error();
      EXPECT_EQ(test::folder_listing(app()), *stage.expected) << stage.name;
      EXPECT_FALSE(leftovers()) << stage.name;
      // Beyond the listing, the program in the folder must still run and print the version that
      // belongs to it.
      auto started = test::run_tool(app() + "/trevani", {});
      EXPECT_EQ(started.out, *stage.expected == old_listing_ ? "2.0.0\n" : "2.1.0\n") << stage.name;
    }
    std::printf("killed %s: %d of 5 runs\n", stage.name, cut);
    // Without a single interrupted run the checks above were never reached, so the stage must not
    // pass.
    EXPECT_GT(cut, 0) << stage.name;
  }
}

}  // namespace
}  // namespace trevani::fw
