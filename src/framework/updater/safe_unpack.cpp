/*
 * Takes the entries of a TarReader one at a time and creates them below a target folder. Each path
 * is first split into components, then walked folder by folder through open descriptors, so the
 * kernel never resolves a whole archive path at once. File data is pulled from the reader while
 * its entry is current. Symbolic links are checked as text when they are made and again against
 * the finished tree, and only then is everything flushed to disk. The first failure ends the work
 * and leaves what was already written.
 */
#include "framework/updater/safe_unpack.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "framework/updater/package_links.h"
#include "platform/fd.h"

namespace trevani::fw {
namespace {

using platform::Fd;
using Components = std::vector<std::string>;

std::string errno_text() { return std::strerror(errno); }

std::string join(const Components& parts, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) out += (i ? "/" : "") + parts[i];
  return out;
}

// The entry's path as components below the target; "." and empty pieces dropped.
Result<Components> components_of(const std::string& path) {
  // System calls stop at a NUL byte, so a name holding one would be created under a shorter path
  // than the one checked here.
  if (path.empty() || path.find('\0') != std::string::npos)
    return fail("the package holds an entry without a valid name");
  if (path.front() == '/') return fail("the package holds an absolute path: " + path);
  Components parts;
  std::size_t start = 0;
  // start may equal the size after a trailing slash, which yields one last empty piece that is
  // dropped. "./bin//app/" becomes bin, app.
  while (start <= path.size()) {
    auto slash = path.find('/', start);
    auto part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    // Refused wherever it stands, even in "a/../b", which would stay inside.
    if (part == "..") return fail("the package holds a path with \"..\": " + path);
    if (!part.empty() && part != ".") parts.push_back(part);
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return parts;
}

// Whether a relative link target, read from the link's folder, stays inside
// the target as written (links through other links are checked at the end).
bool target_stays_inside(const Components& link, const std::string& target) {
  if (target.empty() || target.front() == '/') return false;
  // The walk starts in the folder that holds the link, so link must have at least one component;
  // write() sees to that. For bin/app, "../lib/x" goes from bin to the top and on to lib/x, and is
  // accepted. "../../x" needs a second step up with nothing left to drop, and is refused.
  Components at(link.begin(), link.end() - 1);
  std::size_t start = 0;
  while (start <= target.size()) {
    auto slash = target.find('/', start);
    auto part =
        target.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (part == "..") {
      if (at.empty()) return false;
      at.pop_back();
    } else if (!part.empty() && part != ".") {
      at.push_back(part);
    }
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return true;
}

// The package's own modes are not used: made on a machine with loose modes,
// they would leave the app writable by other users.
mode_t installed_mode(const TarEntry& entry) { return (entry.mode & 0111) ? 0755 : 0644; }

// Makes the folder, 0755 whatever the umask, or finds it there. False when
// the name is taken by a file or a link.
Result<bool> make_folder(int at, const std::string& name) {
  if (::mkdirat(at, name.c_str(), 0700) != 0) {
    if (errno != EEXIST) return fail(errno_text());
    struct stat st;
    // The name itself is examined, not what it points to, so a link to a folder also counts as
    // taken.
    if (::fstatat(at, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode))
      return false;
  }
  // mkdirat's mode is cut by the umask, while chmod's is not. A folder that was already there gets
  // the same mode.
  if (::fchmodat(at, name.c_str(), 0755, 0) != 0) return fail(errno_text());
  return true;
}

// Holds the state of one unpacking. open() must succeed before anything else, since the other
// steps work from root_; check_links() and sync() belong after the last write().
class FolderWriter {
 public:
  FolderWriter(std::string root, const PackageLimits& limits)
      : root_path_(std::move(root)), limits_(limits) {}

  Status open() {
    root_ = Fd(::open(root_path_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!root_.valid()) return fail("cannot open " + root_path_ + ": " + errno_text());
    return {};
  }

  Status write(const TarEntry& entry, TarReader& reader) {
    auto parts = components_of(entry.path);
    if (!parts) return fail(parts.error());
    if (parts->empty()) {
      // An entry such as "./" names the target itself. It is not counted and leaves the target's
      // mode as it was.
      if (entry.type == TarEntryType::directory) return {};  // the package's own top folder
      return fail("the package holds an entry without a valid name");
    }
    // Counted before the type is looked at: with a maximum of 2, the third entry fails whatever it
    // is.
    if (++entries_ > limits_.max_entries)
      return fail("the package holds more than " + std::to_string(limits_.max_entries) +
                  " entries");
    switch (entry.type) {
      case TarEntryType::file:
        return write_file(entry, *parts, reader);
      case TarEntryType::directory:
        return make_directory(entry, *parts);
      case TarEntryType::symlink:
        return make_link(entry, *parts);
      case TarEntryType::hard_link:
        return fail("the package holds a hard link, which updates may not: " + entry.path);
      case TarEntryType::device:
        return fail("the package holds a device file: " + entry.path);
      case TarEntryType::fifo:
        return fail("the package holds a named pipe: " + entry.path);
      case TarEntryType::other:
        break;
    }
    return fail("the package holds an entry of an unknown type: " + entry.path);
  }

  /// Puts what was written on disk before the folder is swapped in.
  Status sync() const {
    // syncfs flushes the whole file system that holds the folder, so the files need no fsync of
    // their own.
    if (::syncfs(root_.get()) != 0) return fail("cannot write " + root_path_ + ": " + errno_text());
    return {};
  }

  /// Every link, resolved within the package's own tree, must end inside it.
  Status check_links() const { return check_package_links(root_.get(), links_); }

 private:
  // The folder that holds the last component, made where missing, never
  // reached through a link.
  Result<Fd> parent_of(const Components& parts, const std::string& path) {
    // A duplicate, so that the caller can close the result without closing root_. A path with one
    // component returns it unchanged; for bin/lib/app the loop opens bin and then lib inside it.
    Fd at(::dup(root_.get()));
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
      auto made = make_folder(at.get(), parts[i]);
      if (!made) return fail("cannot create " + join(parts, i + 1) + ": " + made.error());
      if (!*made) return fail("the package writes through a link or file: " + path);
      Fd next(
          ::openat(at.get(), parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      // The name is resolved a second time here, so the no-follow rule is applied again by the
      // open itself. A link can show up as either ELOOP or ENOTDIR, as O_DIRECTORY is also set.
      if (!next.valid()) {
        if (errno == ELOOP || errno == ENOTDIR)
          return fail("the package writes through a link or file: " + path);
        return fail("cannot open " + join(parts, i + 1) + ": " + errno_text());
      }
      at = std::move(next);
    }
    return at;
  }

  Status write_file(const TarEntry& entry, const Components& parts, TarReader& reader) {
    // unpacked_ never exceeds the maximum, so the subtraction cannot wrap, while adding a huge
    // entry.size to unpacked_ could. With a maximum of 100 and 60 used, a size of 41 is refused
    // before the file is created.
    if (entry.size > limits_.max_unpacked_bytes - unpacked_)
      return fail("the package unpacks to more than " + std::to_string(limits_.max_unpacked_bytes) +
                  " bytes");
    unpacked_ += entry.size;
    auto parent = parent_of(parts, entry.path);
    if (!parent) return fail(parent.error());
    // O_EXCL makes any existing name an error, a link included, so an earlier entry is never
    // overwritten. The file stays private to its owner until its data is complete.
    Fd file(::openat(parent->get(), parts.back().c_str(),
                     O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file.valid()) {
      if (errno == EEXIST) return fail("the package holds an entry twice: " + entry.path);
      return fail("cannot create " + entry.path + ": " + errno_text());
    }
    std::vector<char> buffer(1 << 16);
    while (true) {
      auto n = reader.read(buffer.data(), buffer.size());
      if (!n) return fail(n.error());
      if (*n == 0) break;
      // write may take fewer bytes than offered, so the rest is offered again.
      for (std::size_t done = 0; done < *n;) {
        ssize_t w = ::write(file.get(), buffer.data() + done, *n - done);
        if (w < 0 && errno == EINTR) continue;
        if (w < 0) return fail("cannot write " + entry.path + ": " + errno_text());
        done += static_cast<std::size_t>(w);
      }
    }
    // Set on the open descriptor, so it reaches the file just written and ignores the umask.
    if (::fchmod(file.get(), installed_mode(entry)) != 0)
      return fail("cannot write " + entry.path + ": " + errno_text());
    return {};
  }

  Status make_directory(const TarEntry& entry, const Components& parts) {
    auto parent = parent_of(parts, entry.path);
    if (!parent) return fail(parent.error());
    // A folder may be listed after parent_of has already made it for a file inside, or even twice.
    // Only a file or link of that name is refused.
    auto made = make_folder(parent->get(), parts.back());
    if (!made) return fail("cannot create " + entry.path + ": " + made.error());
    if (!*made) return fail("the package holds an entry twice: " + entry.path);
    return {};
  }

  Status make_link(const TarEntry& entry, const Components& parts) {
    // Runs before parent_of, so a refused link leaves no new folders behind.
    if (!target_stays_inside(parts, entry.link_target))
      return fail("the package holds a link that points outside it: " + entry.path + " -> " +
                  entry.link_target);
    auto parent = parent_of(parts, entry.path);
    if (!parent) return fail(parent.error());
    if (::symlinkat(entry.link_target.c_str(), parent->get(), parts.back().c_str()) != 0) {
      if (errno == EEXIST) return fail("the package holds an entry twice: " + entry.path);
      return fail("cannot create " + entry.path + ": " + errno_text());
    }
    // Stored from the cleaned components, so "./bin//app" is recorded as bin/app.
    links_.push_back(join(parts, parts.size()));
    return {};
  }

  std::string root_path_;
  PackageLimits limits_;
  Fd root_;
  std::uint64_t entries_ = 0;
  // Sum of the sizes the headers declare, added before the data is read; at most
  // limits_.max_unpacked_bytes.
  std::uint64_t unpacked_ = 0;
  std::vector<std::string> links_;
};

}  // namespace

Status unpack_tar(TarReader& reader, const std::string& target, const PackageLimits& limits) {
  FolderWriter writer(target, limits);
  if (auto s = writer.open(); !s) return s;
  while (true) {
    auto entry = reader.next();
    if (!entry) return fail(entry.error());
    // An error was handled above; an empty optional is the regular end of the archive.
    if (!*entry) break;
    if (auto s = writer.write(**entry, reader); !s) return s;
  }
  if (auto s = writer.check_links(); !s) return s;
  return writer.sync();
}

}  // namespace trevani::fw
