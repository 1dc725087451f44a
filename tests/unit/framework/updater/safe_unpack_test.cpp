/*
 * Unpacks hostile, damaged and ordinary archives and checks both the result on disk and the exact
 * error text. The fixture tests build tar bytes in memory with TarBuilder and pass them through a
 * TarReader to unpack_tar, which reaches shapes that real tools would not write. The PackageUnpack
 * tests go through unpack_package with compressed files on disk instead. Each unpack needs a fresh
 * target, so tests that unpack repeatedly remove the folder between runs.
 */
#include "framework/updater/safe_unpack.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include <gtest/gtest.h>

#include "framework/updater/package_unpack.h"
#include "unit/framework/updater/tar_builder.h"
#include "unit/framework/updater/updater_fixtures.h"

namespace trevani::fw {
namespace {

using test::TarBuilder;
using test::TempDir;

// Serves the archive from memory in whatever sizes the reader asks for. The lambda owns a copy of
// the bytes, so the argument may go away, and the position sits behind a shared pointer so that
// copies of the lambda advance together.
TarReader reader_over(const std::string& bytes) {
  auto at = std::make_shared<std::size_t>(0);
  return TarReader([bytes, at](char* buffer, std::size_t size) -> Result<std::size_t> {
    // The last read is cut to what is left, and after that the result is 0, which marks the end.
    // With 1536 bytes and reads of 1000, the results are 1000, 536 and 0.
    auto n = std::min(size, bytes.size() - *at);
    std::memcpy(buffer, bytes.data() + *at, n);
    *at += n;
    return n;
  });
}

class SafeUnpackTest : public ::testing::Test {
 protected:
  // create_directory makes only the last path level and accepts a folder that is already there, so
  // leftovers from an earlier call would stay and could look like duplicate entries.
  Status unpack(const std::string& archive, PackageLimits limits = {}) {
    std::filesystem::create_directory(target());
    auto reader = reader_over(archive);
    return unpack_tar(reader, target(), limits);
  }
  // The name is part of the test data: the link cases that go through "../out/payload" come back
  // into this folder only while it is called "out".
  std::string target() const { return dir_ / "out"; }
  TempDir dir_;
};

TEST_F(SafeUnpackTest, WritesFilesFoldersAndInnerLinks) {
  auto archive = TarBuilder()
                     .dir("./")
                     .dir("./bin", 0750)
                     .file("./bin/trevani", "#!/bin/sh\n", 0755)
                     .file("./lib/deep/data.txt", std::string(1500, 'x'))  // parents not listed
                     .symlink("./bin/current", "trevani")
                     .symlink("./lib/up", "../bin/trevani")
                     .symlink("./lib/bin", "../bin")
                     .symlink("./again", "lib/bin/../lib/deep/data.txt")  // ".." after a link
                     .long_name_file(std::string(120, 'n') + ".txt", "long")
                     .pax_file("pax/" + std::string(150, 'p'), "pax")
                     .finish();
  auto status = unpack(archive);
  ASSERT_TRUE(status.ok()) << status.error();
  EXPECT_EQ(test::read_file(target() + "/bin/trevani"), "#!/bin/sh\n");
  // 1500 bytes take three 512-byte blocks, so 36 bytes of padding follow them in the archive. An
  // exact match shows that the padding is not written to the file.
  EXPECT_EQ(test::read_file(target() + "/lib/deep/data.txt"), std::string(1500, 'x'));
  EXPECT_EQ(test::read_file(target() + "/lib/up"), "#!/bin/sh\n");
  // The ".." has to be applied after following the link: lib/bin leads to bin, whose parent is the
  // root, and lib/deep/data.txt exists there. Shortening the text alone would give
  // lib/lib/deep/data.txt, which does not exist.
  EXPECT_EQ(test::read_file(target() + "/again"), std::string(1500, 'x'));
  // The name has 124 characters and the entry's own header holds just the first 99, so the file is
  // found here only if the long-name record before it was used.
  EXPECT_EQ(test::read_file(target() + "/" + std::string(120, 'n') + ".txt"), "long");
  // The entry's own header says "placeholder"; the real path comes from the pax record in front of
  // it.
  EXPECT_EQ(test::read_file(target() + "/pax/" + std::string(150, 'p')), "pax");
  struct stat st;
  ASSERT_EQ(::stat((target() + "/bin/trevani").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  // lstat looks at the link itself, where stat would follow it and report the regular file behind
  // it.
  ASSERT_EQ(::lstat((target() + "/bin/current").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}

// Permissions are reduced to two results: 0755 for folders and for the executable files here, 0644
// for the other files. So 0666 becomes 0644, 0600 is widened to 0644, and 04755 loses its setuid
// bit.
TEST_F(SafeUnpackTest, ModesAreTheInstallsNotThePackages) {
  auto archive = TarBuilder()
                     .dir("open", 0777)
                     .dir("private", 0700)
                     .file("open/run", "x", 0777)
                     .file("open/data", "x", 0666)
                     .file("setuid", "x", 04755)
                     .file("group-run", "x", 0710)
                     .file("private/secret", "x", 0600)
                     .finish();
  // Mask 0077 would turn a requested 0755 into 0700 if the modes were left to the calls that
  // create the files, so both masks must give the same outcome.
  for (mode_t mask : {0000, 0077}) {
    std::filesystem::remove_all(target());
    // The umask belongs to the whole process. It is put back before the first assertion, since a
    // failing ASSERT returns at once and would leave it changed for later tests.
    mode_t old_mask = ::umask(mask);
    auto status = unpack(archive);
    ::umask(old_mask);
    ASSERT_TRUE(status.ok()) << status.error();
    struct Case {
      const char* path;
      mode_t mode;
    } cases[] = {{"open", 0755},   {"private", 0755},   {"open/run", 0755},        {"open/data", 0644},
                 {"setuid", 0755}, {"group-run", 0755}, {"private/secret", 0644}};
    for (const auto& c : cases) {
      struct stat st;
      ASSERT_EQ(::lstat((target() + "/" + c.path).c_str(), &st), 0) << c.path;
      // The wider mask 07777 keeps the setuid, setgid and sticky bits in the comparison; 0777
      // would hide them.
      EXPECT_EQ(st.st_mode & 07777, c.mode) << c.path << " under umask " << mask;
    }
  }
}

// A link is judged by every step of its path, not just by where it ends. With "here" pointing to
// ".", "here/.." is already above the target. "s/../out/payload" ends inside again but steps
// outside on the way, so it is refused too.
TEST_F(SafeUnpackTest, RefusesEntriesThatLeaveTheFolder) {
  struct Case {
    std::string name;
    std::string archive;
    std::string error;
  } cases[] = {
      {"absolute", TarBuilder().file("/tmp/evil", "x").finish(),
       "the package holds an absolute path: /tmp/evil"},
      {"dot-dot", TarBuilder().file("../evil", "x").finish(),
       "the package holds a path with \"..\": ../evil"},
      {"inner dot-dot", TarBuilder().file("a/../../evil", "x").finish(),
       "the package holds a path with \"..\": a/../../evil"},
      {"absolute link", TarBuilder().symlink("etc", "/etc").finish(),
       "the package holds a link that points outside it: etc -> /etc"},
      {"link up", TarBuilder().symlink("a/up", "../../x").finish(),
       "the package holds a link that points outside it: a/up -> ../../x"},
      {"link through a link", TarBuilder().symlink("here", ".").symlink("out", "here/..").finish(),
       "the package holds a link that points outside it: out"},
      // On disk this resolves into the staging folder ("out") itself.
      {"link through the staging folder",
       TarBuilder().symlink("s", ".").symlink("e", "s/../out/payload").file("payload", "x").finish(),
       "the package holds a link that points outside it: e"},
      {"link through a folder link",
       TarBuilder().dir("d").symlink("d/top", "..").symlink("e", "d/top/../out/payload").finish(),
       "the package holds a link that points outside it: e"},
      {"link loop", TarBuilder().symlink("a", "b").symlink("b", "a").finish(),
       "the package holds a link that leads nowhere: a"},
      {"link through a file", TarBuilder().file("f", "x").symlink("l", "f/.").finish(),
       "the package holds a link that leads nowhere: l"},
      {"write through a link",
       TarBuilder().dir("sub").symlink("d", "sub").file("d/f", "x").finish(),
       "the package writes through a link or file: d/f"},
      {"link to nowhere", TarBuilder().symlink("gone", "missing").finish(),
       "the package holds a link that leads nowhere: gone"},
      {"hard link", TarBuilder().file("a", "x").hard_link("b", "a").finish(),
       "the package holds a hard link, which updates may not: b"},
      {"character device", TarBuilder().special("tty", '3').finish(),
       "the package holds a device file: tty"},
      {"block device", TarBuilder().special("sda", '4').finish(),
       "the package holds a device file: sda"},
      {"fifo", TarBuilder().special("pipe", '6').finish(), "the package holds a named pipe: pipe"},
      {"sparse", TarBuilder().special("holes", 'S').finish(),
       "the package holds an entry of an unknown type: holes"},
      {"twice", TarBuilder().file("a", "1").file("a", "2").finish(),
       "the package holds an entry twice: a"},
      {"file then folder", TarBuilder().file("a", "1").dir("a").finish(),
       "the package holds an entry twice: a"},
  };
  // The message is compared in full, so each case must fail for its own reason and not for an
  // earlier check.
  for (const auto& c : cases) {
    std::filesystem::remove_all(target());
    auto status = unpack(c.archive);
    ASSERT_FALSE(status.ok()) << c.name;
    EXPECT_EQ(status.error(), c.error) << c.name;
  }
  // From the target, both "../evil" and "a/../../evil" would land here.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "evil"));
  EXPECT_FALSE(std::filesystem::exists("/tmp/evil"));
}

TEST_F(SafeUnpackTest, RefusesDamagedArchives) {
  auto good = TarBuilder().file("a", "hello").finish();
  auto bad_sum = good;
  // Renames the entry from "a" to "b" without updating the stored checksum, so the header's byte
  // sum is off by one.
  bad_sum[0] = 'b';
  struct Case {
    std::string name;
    std::string archive;
    std::string error;
  } cases[] = {
      {"checksum", bad_sum, "the package archive is damaged: bad header checksum"},
      {"cut in data", TarBuilder().truncated_file("a", 4096, "short").unfinished(),
       "the package archive is truncated"},
      {"no end marker", TarBuilder().file("a", "x").unfinished(), "the package archive is truncated"},
      {"cut header", good.substr(0, 300), "the package archive is truncated"},
  };
  // The "no end marker" case has complete file data and still fails: an archive that just stops
  // counts as cut off, even at an entry boundary.
  for (const auto& c : cases) {
    std::filesystem::remove_all(target());
    auto status = unpack(c.archive);
    ASSERT_FALSE(status.ok()) << c.name;
    EXPECT_EQ(status.error(), c.error) << c.name;
  }
}

TEST_F(SafeUnpackTest, BoundsSizeAndCountBeforeWriting) {
  PackageLimits limits;
  limits.max_unpacked_bytes = 1000;
  limits.max_entries = 3;
  // Sizes add up over the whole archive: 600 fits in 1000, but 600 + 600 = 1200 does not, so "b"
  // must not appear at all, not even in part.
  auto big = unpack(TarBuilder().file("a", std::string(600, 'a')).file("b", std::string(600, 'b')).finish(), limits);
  EXPECT_EQ(big.error(), "the package unpacks to more than 1000 bytes");
  EXPECT_FALSE(std::filesystem::exists(target() + "/b"));

  std::filesystem::remove_all(target());
  // Folders count as entries: "d" and three empty files make four, against a limit of three.
  auto many = unpack(TarBuilder().dir("d").file("d/1", "").file("d/2", "").file("d/3", "").finish(), limits);
  EXPECT_EQ(many.error(), "the package holds more than 3 entries");

  std::filesystem::remove_all(target());
  // 500 + 500 is exactly 1000, which is still allowed.
  auto exact = unpack(TarBuilder().file("a", std::string(500, 'a')).file("b", std::string(500, 'b')).finish(), limits);
  EXPECT_TRUE(exact.ok()) << exact.error();
}

TEST(PackageUnpack, UnpacksWhatTarPacks) {
  TempDir dir;
  test::make_app_folder(dir / "app", "2.1.0");
  std::filesystem::create_symlink("main/cli.js", dir / "app/gateway/cli.js");
  // The relative path is 40 + 1 + 90 = 131 characters, more than the 100 bytes of a tar name
  // field. Each format stores such a path in its own way, so the loop covers all three.
  test::write_file(dir / ("app/" + std::string(40, 'd') + "/" + std::string(90, 'f')), "deep");
  for (const char* format : {"--format=gnu", "--format=pax", "--format=ustar"}) {
    std::filesystem::remove_all(dir / "out");
    test::pack_folder(dir / "app", dir / "p.tar.gz", {format});
    auto status = unpack_package(dir / "p.tar.gz", dir / "out", {});
    ASSERT_TRUE(status.ok()) << format << ": " << status.error();
    EXPECT_EQ(test::folder_listing(dir / "out"), test::folder_listing(dir / "app")) << format;
  }
}

TEST(PackageUnpack, StopsAGzipBomb) {
  TempDir dir;
  // 64 MiB of zeros pack to about 64 KiB.
  test::write_file(dir / "app/trevani", "", 0755);
  test::run_tool("truncate", {"-s", "64M", dir / "app/zeros"});
  test::pack_folder(dir / "app", dir / "bomb.tar.gz");
  // Makes sure the compressed file is smaller than the 1 MiB limit, so the refusal below can only
  // come from the unpacked size.
  ASSERT_LT(std::filesystem::file_size(dir / "bomb.tar.gz"), 1u << 20);
  PackageLimits limits;
  limits.max_unpacked_bytes = 1 << 20;
  auto status = unpack_package(dir / "bomb.tar.gz", dir / "out", limits);
  EXPECT_EQ(status.error(), "the package unpacks to more than 1048576 bytes");
  EXPECT_FALSE(std::filesystem::exists(dir / "out/zeros"));
}

TEST(PackageUnpack, RefusesWhatIsNotATarGz) {
  TempDir dir;
  test::write_file(dir / "plain", "not compressed at all");
  auto status = unpack_package(dir / "plain", dir / "out", {});
  ASSERT_FALSE(status.ok());
  // rfind with position 0 matches only at the start, so this is a prefix test; whatever follows
  // gzip's words in the message is left open.
  EXPECT_EQ(status.error().rfind("the package is not a valid .tar.gz file: gzip: stdin: not in gzip format", 0), 0u)
      << status.error();
}

}  // namespace
}  // namespace trevani::fw
