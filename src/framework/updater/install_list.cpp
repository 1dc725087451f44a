/*
 * Decides whether a folder consists only of what its install list names. Both public checks go
 * through contents_of, which opens the folder once and looks up the list, reads it and lists the
 * entries through that descriptor, so that all three concern the same folder even if its path is
 * renamed meanwhile. The checks differ only in the wording of their errors.
 */
#include "framework/updater/install_list.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>
#include <vector>

#include "platform/fd.h"

namespace trevani::fw {
namespace {

using platform::Fd;

constexpr std::size_t max_list_bytes = 64 << 10;
constexpr std::size_t names_shown = 5;

std::string errno_text() { return std::strerror(errno); }

// What a folder holds beside its install list: whether it has one, and the
// names it does not list.
struct FolderContents {
  // While this is false, unlisted was never filled, so its being empty says nothing; callers test
  // has_list first.
  bool has_list = false;
  std::vector<std::string> unlisted;
};

Result<std::string> read_list(int dir, const std::string& where) {
  // O_NOFOLLOW makes a symbolic link under the list's name fail to open, so the list cannot come
  // from elsewhere.
  Fd file(::openat(dir, install_list_name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!file.valid()) return fail("cannot read " + where + "/" + install_list_name + ": " + errno_text());
  struct stat st;
  // A list of exactly 65536 bytes passes, one byte more does not. The limit is tested before the
  // size is used to allocate the text.
  if (::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
      static_cast<std::size_t>(st.st_size) > max_list_bytes)
    return fail(where + "/" + install_list_name + " is not an install list");
  std::string text(static_cast<std::size_t>(st.st_size), '\0');
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::read(file.get(), text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // Zero here means that the file ended before the size fstat gave, so a list that shrinks while
    // being read is an error and not a shorter list.
    if (n <= 0) return fail("cannot read " + where + "/" + install_list_name);
    done += static_cast<std::size_t>(n);
  }
  return text;
}

// One name per line; empty lines and lines starting with '#' say nothing.
Result<std::set<std::string>> parse_list(const std::string& text, const std::string& where) {
  // The list counts itself as listed, so it need not carry its own name.
  std::set<std::string> names{install_list_name};
  std::size_t start = 0;
  while (start < text.size()) {
    // A last line without a newline ends at the text's size. For "a\nb" the second round has start
    // 2 and end 3, then start becomes 4 and the loop stops.
    auto end = std::min(text.find('\n', start), text.size());
    auto name = text.substr(start, end - start);
    start = end + 1;
    if (name.empty() || name.front() == '#') continue;
    // Names are compared with top-level entries only, so a path or a dot name could never match
    // one; the whole list is refused.
    if (name == "." || name == ".." || name.find('/') != std::string::npos ||
        name.find('\0') != std::string::npos)
      return fail(where + "/" + install_list_name + " is damaged: it names \"" + name + "\"");
    names.insert(name);
  }
  return names;
}

Result<std::vector<std::string>> entries_of(int dir, const std::string& where) {
  // closedir closes the descriptor it was given, so the stream gets a duplicate and the caller's
  // stays open.
  Fd copy(::dup(dir));
  DIR* stream = copy.valid() ? ::fdopendir(copy.get()) : nullptr;
  if (!stream) return fail("cannot list " + where + ": " + errno_text());
  (void)copy.release();  // the stream owns it now
  std::vector<std::string> names;
  // readdir returns null both at the end and on an error; clearing errno first lets the two be
  // told apart.
  errno = 0;
  while (auto* entry = ::readdir(stream)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  int error = errno;
  ::closedir(stream);
  if (error) return fail("cannot list " + where + ": " + std::strerror(error));
  // readdir gives no fixed order; sorting makes the names shown in an error the same each time.
  std::sort(names.begin(), names.end());
  return names;
}

Result<FolderContents> contents_of(const std::string& path, const std::string& where) {
  Fd dir(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir.valid()) return fail("cannot open " + where + ": " + errno_text());
  FolderContents contents;
  struct stat st;
  // The link itself is looked at, not its target: a dangling link counts as a list here and then
  // fails in read_list.
  contents.has_list = ::fstatat(dir.get(), install_list_name, &st, AT_SYMLINK_NOFOLLOW) == 0;
  if (!contents.has_list) return contents;
  auto text = read_list(dir.get(), where);
  if (!text) return fail(text.error());
  auto listed = parse_list(*text, where);
  if (!listed) return fail(listed.error());
  auto entries = entries_of(dir.get(), where);
  if (!entries) return fail(entries.error());
  // The comparison goes one way: a listed name that is missing from the folder is no error.
  for (const auto& name : *entries)
    if (!listed->count(name)) contents.unlisted.push_back(name);
  return contents;
}

std::string name_list(const std::vector<std::string>& names) {
  std::string out;
  // Seven names give the first five, then " and 2 more".
  for (std::size_t i = 0; i < names.size() && i < names_shown; ++i) out += (i ? ", " : "") + names[i];
  if (names.size() > names_shown) out += " and " + std::to_string(names.size() - names_shown) + " more";
  return out;
}

}  // namespace

Status check_installed_folder(const std::string& dir) {
  auto where = "the app folder " + dir;
  auto contents = contents_of(dir, where);
  if (!contents) return fail(contents.error());
  if (!contents->has_list)
    return fail(where + " was not made by an install (it has no " + install_list_name +
                "), so an update would replace everything in it");
  if (!contents->unlisted.empty())
    return fail(where + " holds files that are not the app's, which an update would delete: " +
                name_list(contents->unlisted));
  return {};
}

Status check_package_install_list(const std::string& dir) {
  auto contents = contents_of(dir, "the package");
  if (!contents) return fail(contents.error());
  if (!contents->has_list) return fail(std::string("the package holds no ") + install_list_name);
  if (!contents->unlisted.empty())
    return fail(std::string("the package holds entries its ") + install_list_name +
                " does not name: " + name_list(contents->unlisted));
  return {};
}

}  // namespace trevani::fw
