#include "framework/updater/package_links.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <deque>

namespace trevani::fw {
namespace {

// As many links in one resolution as Linux follows.
constexpr int max_hops = 40;

// Empty pieces are kept: after a file they make the path invalid, as the
// kernel finds "file/" invalid.
std::deque<std::string> pieces_of(const std::string& path) {
  std::deque<std::string> pieces;
  std::size_t start = 0;
  while (true) {
    auto slash = path.find('/', start);
    pieces.push_back(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
    if (slash == std::string::npos) return pieces;
    start = slash + 1;
  }
}

std::string join(const std::vector<std::string>& parts) {
  std::string out;
  for (const auto& part : parts) out += (out.empty() ? "" : "/") + part;
  return out;
}

enum class Resolution { inside, outside, nowhere };

// Walks the path from root one piece at a time, replacing each link by its
// target; the pieces walked so far are never links, so each lookup below
// follows none.
Resolution resolve(int root, const std::string& path) {
  std::vector<std::string> walked;
  auto todo = pieces_of(path);
  int hops = 0;
  while (!todo.empty()) {
    auto piece = std::move(todo.front());
    todo.pop_front();
    if (piece.empty() || piece == ".") continue;
    if (piece == "..") {
      if (walked.empty()) return Resolution::outside;
      walked.pop_back();
      continue;
    }
    walked.push_back(piece);
    auto at = join(walked);
    struct stat st;
    if (::fstatat(root, at.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return Resolution::nowhere;
    if (S_ISLNK(st.st_mode)) {
      if (++hops > max_hops) return Resolution::nowhere;
      char target[PATH_MAX];
      auto n = ::readlinkat(root, at.c_str(), target, sizeof target);
      if (n <= 0 || static_cast<std::size_t>(n) >= sizeof target) return Resolution::nowhere;
      std::string text(target, static_cast<std::size_t>(n));
      if (text.front() == '/') return Resolution::outside;
      walked.pop_back();
      auto more = pieces_of(text);
      todo.insert(todo.begin(), more.begin(), more.end());
    } else if (!S_ISDIR(st.st_mode) && !todo.empty()) {
      return Resolution::nowhere;
    }
  }
  return Resolution::inside;
}

}  // namespace

Status check_package_links(int root, const std::vector<std::string>& links) {
  for (const auto& link : links) {
    switch (resolve(root, link)) {
      case Resolution::inside:
        break;
      case Resolution::outside:
        return fail("the package holds a link that points outside it: " + link);
      case Resolution::nowhere:
        return fail("the package holds a link that leads nowhere: " + link);
    }
  }
  return {};
}

}  // namespace trevani::fw
