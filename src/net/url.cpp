/*
 * Turns the stored parts of a URL back into text and works out its port, path and origin. Parts
 * are joined as they stand: nothing here encodes or validates them, so whoever stores a part must
 * have encoded it already. A path is held either as one opaque string or as a list of segments,
 * and path() hides the difference from href() and origin(). A null part and an empty one are kept
 * apart by the optionals, which decides whether a delimiter is written.
 */
#include "net/url.h"

namespace trevani::net {

std::optional<std::uint16_t> default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}

bool Url::is_special() const {
  return scheme_ == "http" || scheme_ == "https" || scheme_ == "ws" || scheme_ == "wss" ||
         scheme_ == "ftp" || scheme_ == "file";
}

std::optional<std::uint16_t> Url::port_or_default() const {
  return port_ ? port_ : default_port(scheme_);
}

std::string Url::path() const {
  if (opaque_path_) return *opaque_path_;
  std::size_t size = 0;
  // One extra byte per segment for its leading slash: {"a", ""} gives "/a/", and an empty list
  // gives "".
  for (const auto& segment : path_segments_) size += segment.size() + 1;
  std::string out;
  out.reserve(size);
  for (const auto& segment : path_segments_) {
    out.push_back('/');
    out += segment;
  }
  return out;
}

std::string Url::href() const {
  std::string out = scheme_;
  out.push_back(':');
  if (host_) {
    out += "//";
    if (!username_.empty() || !password_.empty()) {
      out += username_;
      if (!password_.empty()) out += ":" + password_;
      out.push_back('@');
    }
    out += *host_;
    if (port_) out += ":" + std::to_string(*port_);
  }
  // Keeps a path that begins with an empty segment from reading as a host.
  if (!host_ && !opaque_path_ && path_segments_.size() > 1 && path_segments_[0].empty())
    out += "/.";
  out += path();
  if (query_) out += "?" + *query_;
  if (fragment_) out += "#" + *fragment_;
  return out;
}

std::string Url::origin() const {
  if (scheme_ == "blob") {
    auto inner = Url::parse(path());
    if (inner && (inner->scheme_ == "http" || inner->scheme_ == "https")) return inner->origin();
    return "null";  // a file: inner URL has an opaque origin too
  }
  if (scheme_ == "http" || scheme_ == "https" || scheme_ == "ws" || scheme_ == "wss" ||
      scheme_ == "ftp") {
    std::string out = scheme_ + "://" + host_.value_or("");
    if (port_) out += ":" + std::to_string(*port_);
    return out;
  }
  return "null";
}

void Url::set_path_query_fragment_from(const Url& other) {
  if (other.opaque_path_ && !opaque_path_) {
    // A URL with a host has a list path: the opaque text becomes its one segment.
    path_segments_ = {*other.opaque_path_};
  } else {
    path_segments_ = other.path_segments_;
    opaque_path_ = other.opaque_path_;
  }
  // Keeps a special URL's list path from being empty, so that path() gives "/" when other had no
  // segments.
  if (is_special() && !opaque_path_ && path_segments_.empty()) path_segments_.emplace_back();
  query_ = other.query_;
  fragment_ = other.fragment_;
}

std::string Url::protocol() const { return scheme_ + ":"; }

std::string Url::host_getter() const {
  if (!host_) return "";
  if (!port_) return *host_;
  return *host_ + ":" + std::to_string(*port_);
}

std::string Url::hostname() const { return host_.value_or(""); }

std::string Url::port_getter() const { return port_ ? std::to_string(*port_) : ""; }

std::string Url::search() const {
  if (!query_ || query_->empty()) return "";
  return "?" + *query_;
}

std::string Url::hash() const {
  if (!fragment_ || fragment_->empty()) return "";
  return "#" + *fragment_;
}

}  // namespace trevani::net
