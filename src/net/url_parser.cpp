// The basic URL parser's state machine. It runs on UTF-8 bytes: every
// percent-encode set holds all non-ASCII code points, so encoding a code
// point equals encoding its bytes one by one.
#include <cstdint>

#include "base/text.h"
#include "net/host.h"
#include "net/url.h"
#include "net/url_percent.h"

namespace trevani::net {

enum class State {
  scheme_start, scheme, no_scheme, special_relative_or_authority, path_or_authority, relative,
  relative_slash, special_authority_slashes, special_authority_ignore_slashes, authority, host,
  port, file, file_slash, file_host, path_start, path, opaque_path, query, fragment,
};

namespace {

constexpr int kEof = -1;

bool is_c0_control_or_space(unsigned char c) { return c <= 0x20; }
bool is_tab_or_newline(char c) { return c == '\t' || c == '\n' || c == '\r'; }

bool is_special_scheme(std::string_view scheme) {
  return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" ||
         scheme == "ftp" || scheme == "file";
}

bool is_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_ascii_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}
bool is_normalized_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_ascii_alpha(s[0]) && s[1] == ':';
}
bool starts_with_windows_drive_letter(std::string_view s) {
  if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) return false;
  if (s.size() == 2) return true;
  char third = s[2];
  return third == '/' || third == '\\' || third == '?' || third == '#';
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (ascii_lower(a[i]) != b[i]) return false;
  return true;
}
bool is_single_dot(std::string_view s) { return s == "." || equals_ignoring_case(s, "%2e"); }
bool is_double_dot(std::string_view s) {
  return s == ".." || equals_ignoring_case(s, ".%2e") || equals_ignoring_case(s, "%2e.") ||
         equals_ignoring_case(s, "%2e%2e");
}

Error invalid(std::string_view what) { return fail("invalid URL: " + std::string(what)); }

// Trims C0 controls and spaces at both ends and drops every tab and newline;
// replaces bytes that are not UTF-8 by U+FFFD. Copies only when it must.
std::string_view clean_input(std::string_view input, std::string& storage) {
  while (!input.empty() && is_c0_control_or_space(input.front())) input.remove_prefix(1);
  while (!input.empty() && is_c0_control_or_space(input.back())) input.remove_suffix(1);
  bool has_tab_or_newline = false;
  bool ascii = true;
  for (char ch : input) {
    has_tab_or_newline = has_tab_or_newline || is_tab_or_newline(ch);
    ascii = ascii && static_cast<unsigned char>(ch) < 0x80;
  }
  if (!has_tab_or_newline && (ascii || is_valid_utf8(input))) return input;
  std::string kept;
  kept.reserve(input.size());
  for (char ch : input)
    if (!is_tab_or_newline(ch)) kept.push_back(ch);
  storage = ascii || is_valid_utf8(kept) ? std::move(kept) : utf8_lossy(kept);
  return storage;
}

}  // namespace

class UrlParser {
 public:
  UrlParser(std::string_view input, const Url* base) : in_(input), base_(base) {}

  Result<Url> run();

 private:
  int c() const { return p_ < n() ? static_cast<unsigned char>(in_[p_]) : kEof; }
  std::ptrdiff_t n() const { return static_cast<std::ptrdiff_t>(in_.size()); }
  std::string_view remaining() const { return p_ + 1 < n() ? in_.substr(p_ + 1) : ""; }
  std::string_view from_pointer() const { return p_ < n() ? in_.substr(p_) : ""; }
  bool special() const { return special_; }
  void set_scheme(std::string scheme) {
    url_.scheme_ = std::move(scheme);
    special_ = is_special_scheme(url_.scheme_);
  }
  bool is_path_end(int ch) const { return ch == kEof || ch == '/' || (special_ && ch == '\\'); }
  bool is_authority_end(int ch) const { return is_path_end(ch) || ch == '?' || ch == '#'; }
  void shorten_path();
  void copy_base_authority();

  // One step of the state machine; an error stops the parse.
  std::optional<Error> step();
  std::optional<Error> scheme_state();
  std::optional<Error> no_scheme_state();
  void relative_state();
  std::optional<Error> authority_state();
  std::optional<Error> host_state();
  std::optional<Error> port_state();
  void file_state();
  void file_slash_state();
  std::optional<Error> file_host_state();
  void path_start_state();
  void path_state();
  void opaque_path_state();

  std::string_view in_;
  const Url* base_;
  Url url_;
  bool special_ = false;
  State state_ = State::scheme_start;
  std::ptrdiff_t p_ = 0;
  std::string buffer_;
  std::ptrdiff_t mark_ = 0;  // where the authority or host text began
  bool at_sign_seen_ = false, inside_brackets_ = false, password_token_seen_ = false;
  std::uint32_t port_value_ = 0;
  bool port_digits_ = false;
};

Result<Url> UrlParser::run() {
  for (;; ++p_) {
    if (auto error = step()) return std::move(*error);
    if (p_ >= n()) break;
  }
  return std::move(url_);
}

void UrlParser::shorten_path() {
  auto& path = url_.path_segments_;
  if (url_.scheme_ == "file" && path.size() == 1 && is_normalized_windows_drive_letter(path[0]))
    return;
  if (!path.empty()) path.pop_back();
}

void UrlParser::copy_base_authority() {
  url_.username_ = base_->username_;
  url_.password_ = base_->password_;
  url_.host_ = base_->host_;
  url_.port_ = base_->port_;
}

std::optional<Error> UrlParser::step() {
  const int ch = c();
  switch (state_) {
    case State::scheme_start:
      if (ch != kEof && is_ascii_alpha(ch)) {
        buffer_.push_back(ascii_lower(static_cast<char>(ch)));
        state_ = State::scheme;
      } else {
        state_ = State::no_scheme;
        --p_;
      }
      return std::nullopt;
    case State::scheme:
      return scheme_state();
    case State::no_scheme:
      return no_scheme_state();
    case State::special_relative_or_authority:
      if (ch == '/' && remaining().substr(0, 1) == "/") {
        state_ = State::special_authority_ignore_slashes;
        ++p_;
      } else {
        state_ = State::relative;
        --p_;
      }
      return std::nullopt;
    case State::path_or_authority:
      if (ch == '/') {
        state_ = State::authority;
        mark_ = p_ + 1;
      } else {
        state_ = State::path;
        --p_;
      }
      return std::nullopt;
    case State::relative:
      relative_state();
      return std::nullopt;
    case State::relative_slash:
      if (special_ && (ch == '/' || ch == '\\')) {
        state_ = State::special_authority_ignore_slashes;
      } else if (ch == '/') {
        state_ = State::authority;
        mark_ = p_ + 1;
      } else {
        copy_base_authority();
        state_ = State::path;
        --p_;
      }
      return std::nullopt;
    case State::special_authority_slashes:
      if (ch == '/' && remaining().substr(0, 1) == "/") {
        state_ = State::special_authority_ignore_slashes;
        ++p_;
      } else {
        state_ = State::special_authority_ignore_slashes;
        --p_;
      }
      return std::nullopt;
    case State::special_authority_ignore_slashes:
      if (ch != '/' && ch != '\\') {
        state_ = State::authority;
        mark_ = p_;
        --p_;
      }
      return std::nullopt;
    case State::authority:
      return authority_state();
    case State::host:
      return host_state();
    case State::port:
      return port_state();
    case State::file:
      file_state();
      return std::nullopt;
    case State::file_slash:
      file_slash_state();
      return std::nullopt;
    case State::file_host:
      return file_host_state();
    case State::path_start:
      path_start_state();
      return std::nullopt;
    case State::path:
      path_state();
      return std::nullopt;
    case State::opaque_path:
      opaque_path_state();
      return std::nullopt;
    case State::query: {
      // Up to "#" or the end in one go: the query has no other delimiter.
      std::string_view rest = from_pointer();
      std::size_t end = rest.find('#');
      std::string_view text = rest.substr(0, end);
      append_encoded(*url_.query_, text, special_ ? special_query_set() : query_set());
      if (end == std::string_view::npos) {
        p_ = n();
      } else {
        p_ += static_cast<std::ptrdiff_t>(end);
        url_.fragment_.emplace();
        state_ = State::fragment;
      }
      return std::nullopt;
    }
    case State::fragment:
      append_encoded(*url_.fragment_, from_pointer(), fragment_set());
      p_ = n();
      return std::nullopt;
  }
  return std::nullopt;
}

std::optional<Error> UrlParser::scheme_state() {
  const int ch = c();
  if (ch != kEof && (is_ascii_alphanumeric(ch) || ch == '+' || ch == '-' || ch == '.')) {
    buffer_.push_back(ascii_lower(static_cast<char>(ch)));
    return std::nullopt;
  }
  if (ch != ':') {
    buffer_.clear();
    state_ = State::no_scheme;
    p_ = -1;
    return std::nullopt;
  }
  set_scheme(std::move(buffer_));
  buffer_.clear();
  if (url_.scheme_ == "file") {
    state_ = State::file;
  } else if (special_ && base_ && base_->scheme_ == url_.scheme_) {
    state_ = State::special_relative_or_authority;
  } else if (special_) {
    state_ = State::special_authority_slashes;
  } else if (remaining().substr(0, 1) == "/") {
    state_ = State::path_or_authority;
    ++p_;
  } else {
    url_.opaque_path_.emplace();
    state_ = State::opaque_path;
  }
  return std::nullopt;
}

std::optional<Error> UrlParser::no_scheme_state() {
  const int ch = c();
  if (!base_ || (base_->has_opaque_path() && ch != '#')) return invalid("missing scheme");
  if (base_->has_opaque_path()) {
    set_scheme(base_->scheme_);
    url_.opaque_path_ = base_->opaque_path_;
    url_.query_ = base_->query_;
    url_.fragment_.emplace();
    state_ = State::fragment;
  } else if (base_->scheme_ != "file") {
    state_ = State::relative;
    --p_;
  } else {
    state_ = State::file;
    --p_;
  }
  return std::nullopt;
}

void UrlParser::relative_state() {
  const int ch = c();
  set_scheme(base_->scheme_);
  if (ch == '/') {
    state_ = State::relative_slash;
  } else if (special_ && ch == '\\') {
    state_ = State::relative_slash;
  } else {
    copy_base_authority();
    url_.path_segments_ = base_->path_segments_;
    url_.query_ = base_->query_;
    if (ch == '?') {
      url_.query_.emplace();
      state_ = State::query;
    } else if (ch == '#') {
      url_.fragment_.emplace();
      state_ = State::fragment;
    } else if (ch != kEof) {
      url_.query_.reset();
      shorten_path();
      state_ = State::path;
      --p_;
    }
  }
}

std::optional<Error> UrlParser::authority_state() {
  const int ch = c();
  if (ch == '@') {
    std::string_view text = in_.substr(mark_, p_ - mark_);
    if (at_sign_seen_) {
      (password_token_seen_ ? url_.password_ : url_.username_) += "%40";
    }
    at_sign_seen_ = true;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == ':' && !password_token_seen_) {
        password_token_seen_ = true;
        continue;
      }
      std::string& target = password_token_seen_ ? url_.password_ : url_.username_;
      // Encode the run up to the next ":" (or the end) at once.
      std::size_t end = password_token_seen_ ? text.size() : text.find(':', i);
      if (end == std::string_view::npos) end = text.size();
      append_encoded(target, text.substr(i, end - i), userinfo_set());
      i = end - 1;
    }
    mark_ = p_ + 1;
  } else if (is_authority_end(ch)) {
    if (at_sign_seen_ && p_ == mark_) return invalid("missing host");
    p_ = mark_ - 1;
    state_ = State::host;
    mark_ = p_ + 1;
  }
  return std::nullopt;
}

std::optional<Error> UrlParser::host_state() {
  const int ch = c();
  if (ch == ':' && !inside_brackets_) {
    if (p_ == mark_) return invalid("missing host");
    auto host = parse_host(in_.substr(mark_, p_ - mark_), !special_);
    if (!host) return Error{host.error()};
    url_.host_ = std::move(host.value());
    state_ = State::port;
  } else if (is_authority_end(ch)) {
    --p_;
    if (special_ && p_ + 1 == mark_) return invalid("missing host");
    auto host = parse_host(in_.substr(mark_, p_ + 1 - mark_), !special_);
    if (!host) return Error{host.error()};
    url_.host_ = std::move(host.value());
    state_ = State::path_start;
  } else {
    if (ch == '[') inside_brackets_ = true;
    if (ch == ']') inside_brackets_ = false;
  }
  return std::nullopt;
}

std::optional<Error> UrlParser::port_state() {
  const int ch = c();
  if (ch != kEof && is_ascii_digit(ch)) {
    port_digits_ = true;
    port_value_ = port_value_ * 10 + (ch - '0');
    if (port_value_ > 65535) return invalid("port out of range");
    return std::nullopt;
  }
  if (!is_authority_end(ch)) return invalid("invalid port");
  if (port_digits_) {
    auto port = static_cast<std::uint16_t>(port_value_);
    if (default_port(url_.scheme_) == port) url_.port_.reset();
    else url_.port_ = port;
  }
  state_ = State::path_start;
  --p_;
  return std::nullopt;
}

void UrlParser::file_state() {
  const int ch = c();
  set_scheme("file");
  url_.host_.emplace();
  if (ch == '/' || ch == '\\') {
    state_ = State::file_slash;
  } else if (base_ && base_->scheme_ == "file") {
    url_.host_ = base_->host_;
    url_.path_segments_ = base_->path_segments_;
    url_.query_ = base_->query_;
    if (ch == '?') {
      url_.query_.emplace();
      state_ = State::query;
    } else if (ch == '#') {
      url_.fragment_.emplace();
      state_ = State::fragment;
    } else if (ch != kEof) {
      url_.query_.reset();
      if (!starts_with_windows_drive_letter(from_pointer())) shorten_path();
      else url_.path_segments_.clear();
      state_ = State::path;
      --p_;
    }
  } else {
    state_ = State::path;
    --p_;
  }
}

void UrlParser::file_slash_state() {
  const int ch = c();
  if (ch == '/' || ch == '\\') {
    state_ = State::file_host;
    mark_ = p_ + 1;
    return;
  }
  if (base_ && base_->scheme_ == "file") {
    url_.host_ = base_->host_;
    if (!starts_with_windows_drive_letter(from_pointer()) && !base_->path_segments_.empty() &&
        is_normalized_windows_drive_letter(base_->path_segments_[0]))
      url_.path_segments_.push_back(base_->path_segments_[0]);
  }
  state_ = State::path;
  --p_;
}

std::optional<Error> UrlParser::file_host_state() {
  const int ch = c();
  if (!(is_path_end(ch) || ch == '\\' || ch == '?' || ch == '#')) return std::nullopt;
  --p_;
  std::string_view text = in_.substr(mark_, p_ + 1 - mark_);
  if (is_windows_drive_letter(text)) {
    buffer_.assign(text);  // the path state takes it as the first segment
    state_ = State::path;
  } else if (text.empty()) {
    url_.host_.emplace();
    state_ = State::path_start;
  } else {
    auto host = parse_host(text, !special_);
    if (!host) return Error{host.error()};
    if (host.value() == "localhost") host.value().clear();
    url_.host_ = std::move(host.value());
    state_ = State::path_start;
  }
  return std::nullopt;
}

void UrlParser::path_start_state() {
  const int ch = c();
  if (special_) {
    state_ = State::path;
    if (ch != '/' && ch != '\\') --p_;
  } else if (ch == '?') {
    url_.query_.emplace();
    state_ = State::query;
  } else if (ch == '#') {
    url_.fragment_.emplace();
    state_ = State::fragment;
  } else if (ch != kEof) {
    state_ = State::path;
    if (ch != '/') --p_;
  }
}

void UrlParser::path_state() {
  const int ch = c();
  if (!(is_path_end(ch) || ch == '?' || ch == '#')) {
    // Take the whole segment at once: up to the next delimiter.
    std::ptrdiff_t end = p_;
    while (end < n()) {
      char d = in_[end];
      if (d == '/' || d == '?' || d == '#' || (special_ && d == '\\')) break;
      ++end;
    }
    append_encoded(buffer_, in_.substr(p_, end - p_), path_set());
    p_ = end - 1;
    return;
  }
  auto& path = url_.path_segments_;
  const bool slash = ch == '/' || (special_ && ch == '\\');
  if (is_double_dot(buffer_)) {
    shorten_path();
    if (!slash) path.emplace_back();
  } else if (is_single_dot(buffer_)) {
    if (!slash) path.emplace_back();
  } else {
    if (url_.scheme_ == "file" && path.empty() && is_windows_drive_letter(buffer_)) buffer_[1] = ':';
    path.push_back(std::move(buffer_));
  }
  buffer_.clear();
  if (ch == '?') {
    url_.query_.emplace();
    state_ = State::query;
  } else if (ch == '#') {
    url_.fragment_.emplace();
    state_ = State::fragment;
  }
}

void UrlParser::opaque_path_state() {
  const int ch = c();
  std::string& path = *url_.opaque_path_;
  if (ch == '?') {
    url_.query_.emplace();
    state_ = State::query;
  } else if (ch == '#') {
    url_.fragment_.emplace();
    state_ = State::fragment;
  } else if (ch == ' ') {
    std::string_view rest = remaining();
    path += (!rest.empty() && (rest[0] == '?' || rest[0] == '#')) ? "%20" : " ";
  } else if (ch != kEof) {
    std::ptrdiff_t end = p_;
    while (end < n() && in_[end] != '?' && in_[end] != '#' && in_[end] != ' ') ++end;
    append_encoded(path, in_.substr(p_, end - p_), c0_control_set());
    p_ = end - 1;
  }
}

Result<Url> Url::parse(std::string_view input, const Url* base) {
  std::string storage;
  return UrlParser(clean_input(input, storage), base).run();
}

}  // namespace trevani::net
