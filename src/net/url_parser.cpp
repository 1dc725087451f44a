// The basic URL parser's state machine. It runs on UTF-8 bytes: every
// percent-encode set holds all non-ASCII code points, so encoding a code
// point equals encoding its bytes one by one.
#include <array>
#include <cstdint>
#include <cstring>

#include "base/text.h"
#include "net/host.h"
#include "net/url.h"
#include "net/url_percent.h"

namespace trevani::net {

// A parse first settles the scheme, then branches into a relative reference, an authority, a file
// URL or an opaque path; the branches lead on to query and fragment. What follows the last "@" of
// an authority is read twice: by the authority state to find its end, then by the host state.
enum class State {
  scheme_start,
  scheme,
  no_scheme,
  special_relative_or_authority,
  path_or_authority,
  relative,
  relative_slash,
  special_authority_slashes,
  special_authority_ignore_slashes,
  authority,
  host,
  port,
  file,
  file_slash,
  file_host,
  path_start,
  path,
  opaque_path,
  query,
  fragment,
};

namespace {

// Lies outside 0 to 255, so a zero byte in the input is not taken for the end.
constexpr int kEof = -1;

bool is_c0_control_or_space(unsigned char c) { return c <= 0x20; }
bool is_scheme_char(unsigned char c) {
  return is_ascii_alphanumeric(c) || c == '+' || c == '-' || c == '.';
}
bool is_tab_or_newline(char c) { return c == '\t' || c == '\n' || c == '\r'; }

// Bytes that end a run of plain characters, for special URLs and others.
using ByteTable = std::array<bool, 256>;
// Indexed by unsigned byte value; true means the scan has to stop and look at that byte.
struct StopTables {
  ByteTable special, other;
};
constexpr StopTables make_stops(std::string_view bytes) {
  StopTables t{};
  for (unsigned char b : bytes) t.special[b] = t.other[b] = true;
  t.special['\\'] = true;
  return t;
}
constexpr StopTables kAuthorityStops = make_stops("@/?#");
// The brackets are stops so that host_state() can tell a colon inside "[::1]" from the one before
// a port.
constexpr StopTables kHostStops = make_stops(":[]/?#");

// One pass over a component: each byte is kept, percent-encoded, or ends
// the run.
enum : std::uint8_t { kKeep, kEncode, kEnd };
using ScanTable = std::array<std::uint8_t, 256>;
// The end bytes are written last and so win over the encode set: a byte in both ends the component
// instead of being encoded.
ScanTable make_scan(const EncodeSet& set, std::string_view ends) {
  ScanTable table{};
  for (int b = 0; b < 256; ++b) table[b] = set[b] ? kEncode : kKeep;
  for (unsigned char b : ends) table[b] = kEnd;
  return table;
}

// Appends text up to its first end byte; gives the number of bytes taken.
std::size_t append_until_end(std::string& out, std::string_view text, const ScanTable& table) {
  // Bytes from run to i are plain and not yet copied; they go out in one append when an encoded
  // byte or the end is met. With the segment table, "a b/c" appends "a", "%20" and "b" and returns
  // 3, leaving the slash to the caller.
  std::size_t run = 0, i = 0;
  for (; i < text.size(); ++i) {
    std::uint8_t kind = table[static_cast<unsigned char>(text[i])];
    if (kind == kKeep) continue;
    if (kind == kEnd) break;
    out.append(text.data() + run, i - run);
    append_percent_encoded(out, static_cast<unsigned char>(text[i]));
    run = i + 1;
  }
  out.append(text.data() + run, i - run);
  return i;
}

// Ending a segment at a backslash and the encode set of the query both depend on whether the
// scheme is special, hence two tables for each component.
struct ScanTables {
  ScanTable special_segment = make_scan(path_set(), "/?#\\");
  ScanTable segment = make_scan(path_set(), "/?#");
  ScanTable special_query = make_scan(special_query_set(), "#");
  ScanTable query = make_scan(query_set(), "#");
};
const ScanTables& scans() {
  // Built at the first call and shared by later parses; the language makes this initialisation
  // thread-safe.
  static const ScanTables tables;
  return tables;
}

bool is_special_scheme(std::string_view scheme) {
  return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" ||
         scheme == "ftp" || scheme == "file";
}

// Accepts both "C:" and "C|"; path_state() rewrites the second form to the first, which is the one
// shorten_path() looks for.
bool is_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_ascii_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}
bool is_normalized_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_ascii_alpha(s[0]) && s[1] == ':';
}
// The letter pair must be a whole segment: "C|/x" and "C|" qualify, "C|x" does not.
bool starts_with_windows_drive_letter(std::string_view s) {
  if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) return false;
  if (s.size() == 2) return true;
  char third = s[2];
  return third == '/' || third == '\\' || third == '?' || third == '#';
}

// Lowers a alone, so b must be given in lower case.
bool equals_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (ascii_lower(a[i]) != b[i]) return false;
  return true;
}
// Percent-encoded dots count as dots, in either case: "%2E" is a single dot and ".%2e" a double
// one. The test works on encoded segments because the encoding leaves "%" as it is.
bool is_single_dot(std::string_view s) { return s == "." || equals_ignoring_case(s, "%2e"); }
bool is_double_dot(std::string_view s) {
  return s == ".." || equals_ignoring_case(s, ".%2e") || equals_ignoring_case(s, "%2e.") ||
         equals_ignoring_case(s, "%2e%2e");
}

// Collects all bytes with OR, eight at a time, and tests the top bit of each lane once at the end.
// The memcpy reads a word from any alignment; the last 0 to 7 bytes fall into the lowest lane,
// which the mask covers too.
bool is_ascii(std::string_view text) {
  std::uint64_t bits = 0;
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, 8);
    bits |= word;
  }
  for (; i < text.size(); ++i) bits |= static_cast<unsigned char>(text[i]);
  return (bits & 0x8080808080808080ull) == 0;
}

// The caller has already ruled out an empty text, whose data pointer could be null.
bool has_tab_or_newline(std::string_view text) {
  return std::memchr(text.data(), '\t', text.size()) ||
         std::memchr(text.data(), '\n', text.size()) || std::memchr(text.data(), '\r', text.size());
}

// Replaces bytes that are not UTF-8 by U+FFFD (the text becomes a scalar
// value string), trims C0 controls and spaces at both ends and drops every
// tab and newline. Copies only when it must.
std::string_view clean_input(std::string_view input, std::string& storage) {
  while (!input.empty() && is_c0_control_or_space(input.front())) input.remove_prefix(1);
  while (!input.empty() && is_c0_control_or_space(input.back())) input.remove_suffix(1);
  // The cheap ASCII test comes first, so the UTF-8 check runs only on text with non-ASCII bytes.
  if (!is_ascii(input) && !is_valid_utf8(input)) {
    storage = utf8_lossy(input);
    input = storage;
  }
  if (input.empty() || !has_tab_or_newline(input)) return input;
  // Filled apart from storage, because input may be a view of storage at this point and would be
  // overwritten while being read.
  std::string kept;
  kept.reserve(input.size());
  for (char ch : input)
    if (!is_tab_or_newline(ch)) kept.push_back(ch);
  storage = std::move(kept);
  // The view given back points into storage or into the caller's text, so both must outlive its
  // use.
  return storage;
}

}  // namespace

// The state of one parse. The input and the base are borrowed and must outlive run(), which moves
// the result or the error out, so an object serves for a single run.
class UrlParser {
 public:
  UrlParser(std::string_view input, const Url* base) : in_(input), base_(base) {
    url_.path_segments_.reserve(4);  // one allocation for most paths
  }

  Result<Url> run();

 private:
  int c() const { return p_ < n() ? static_cast<unsigned char>(in_[p_]) : kEof; }
  // Signed to match p_, which is -1 for a moment when a state steps back from the first byte; an
  // unsigned comparison would take that for a huge position.
  std::ptrdiff_t n() const { return static_cast<std::ptrdiff_t>(in_.size()); }
  std::string_view remaining() const { return p_ + 1 < n() ? in_.substr(p_ + 1) : ""; }
  std::string_view from_pointer() const { return p_ < n() ? in_.substr(p_) : ""; }
  // Sets the scheme and special_ together. Assigning scheme_ directly would leave special_ stale,
  // and with it the choice of delimiters, encode tables and host rules.
  void set_scheme(std::string scheme) {
    url_.scheme_ = std::move(scheme);
    special_ = is_special_scheme(url_.scheme_);
  }
  bool is_path_end(int ch) const { return ch == kEof || ch == '/' || (special_ && ch == '\\'); }
  bool is_authority_end(int ch) const { return is_path_end(ch) || ch == '?' || ch == '#'; }
  void shorten_path();
  void copy_base_authority();

  // Each step gives false on an error, which stops the parse.
  bool stop(std::string_view what) { return stop_with("invalid URL: " + std::string(what)); }
  // Takes the text as it is; the errors of parse_host() come through here without the "invalid
  // URL: " prefix that stop() adds.
  bool stop_with(std::string text) {
    error_ = fail(std::move(text));
    return false;
  }

  bool step();
  bool scheme_state();
  bool no_scheme_state();
  void relative_state();
  bool authority_state();
  void take_credentials(std::string_view text);
  bool host_state();
  bool set_host(std::string_view text, State next);
  bool port_state();
  void file_state();
  void file_slash_state();
  bool file_host_state();
  void path_start_state();
  void path_state();
  void opaque_path_state();

  std::string_view in_;
  const Url* base_;
  Url url_;
  bool special_ = false;
  State state_ = State::scheme_start;
  std::ptrdiff_t p_ = 0;
  // Holds the scheme while it is read, later the current path segment. It must be empty when the
  // path state starts, except for a drive letter left by file_host_state().
  std::string buffer_;
  std::ptrdiff_t mark_ = 0;  // where the authority or host text began
  // These outlive a single take_credentials() call, since an authority may hold several "@".
  bool at_sign_seen_ = false, inside_brackets_ = false, password_token_seen_ = false;
  std::uint32_t port_value_ = 0;
  Error error_;
  // Tells "h:" (no port) from "h:0" (port 0), as port_value_ is 0 in both.
  bool port_digits_ = false;
};

Result<Url> UrlParser::run() {
  // Each state leaves p_ on the last byte it consumed, or one before a byte the next state must
  // see. A state also runs once with p_ at the end, where c() gives kEof; one that hands the end
  // on steps back, which keeps this loop going for one more step.
  for (;; ++p_) {
    if (!step()) return std::move(error_);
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

// Requires a base. The scheme is not copied here; relative_state() has set it beforehand.
void UrlParser::copy_base_authority() {
  url_.username_ = base_->username_;
  url_.password_ = base_->password_;
  url_.host_ = base_->host_;
  url_.port_ = base_->port_;
}

bool UrlParser::step() {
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
      return true;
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
      return true;
    case State::path_or_authority:
      if (ch == '/') {
        state_ = State::authority;
        mark_ = p_ + 1;
      } else {
        state_ = State::path;
        --p_;
      }
      return true;
    case State::relative:
      relative_state();
      return true;
    case State::relative_slash:
      // "//h" replaces the authority of the base, while "/p" takes it over and drops the base's
      // path and query, which have not been copied yet.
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
      return true;
    case State::special_authority_slashes:
      if (ch == '/' && remaining().substr(0, 1) == "/") {
        state_ = State::special_authority_ignore_slashes;
        ++p_;
      } else {
        state_ = State::special_authority_ignore_slashes;
        --p_;
      }
      return true;
    case State::special_authority_ignore_slashes:
      if (ch != '/' && ch != '\\') {
        state_ = State::authority;
        mark_ = p_;
        --p_;
      }
      return true;
    case State::authority:
      return authority_state();
    case State::host:
      return host_state();
    case State::port:
      return port_state();
    case State::file:
      file_state();
      return true;
    case State::file_slash:
      file_slash_state();
      return true;
    case State::file_host:
      return file_host_state();
    case State::path_start:
      path_start_state();
      return true;
    case State::path:
      path_state();
      return true;
    case State::opaque_path:
      opaque_path_state();
      return true;
    case State::query:
      // Up to "#" or the end in one go: the query has no other delimiter.
      p_ += static_cast<std::ptrdiff_t>(append_until_end(
          *url_.query_, from_pointer(), special_ ? scans().special_query : scans().query));
      // The scan stopped at "#", which the loop in run() then passes; at the end of the input the
      // fragment stays null.
      if (p_ < n()) {
        url_.fragment_.emplace();
        state_ = State::fragment;
      }
      return true;
    case State::fragment:
      // Nothing ends a fragment but the end of the input, so a further "#" belongs to it.
      append_encoded(*url_.fragment_, from_pointer(), fragment_set());
      p_ = n();
      return true;
  }
  return true;
}

bool UrlParser::scheme_state() {
  const int ch = c();
  if (ch != kEof && is_scheme_char(ch)) {
    while (p_ < n() && is_scheme_char(static_cast<unsigned char>(in_[p_])))
      buffer_.push_back(ascii_lower(in_[p_++]));
    // Lets the next step see the byte after the run. Without it, "abc" would leave p_ at the end,
    // and run() would stop and return a URL with no scheme instead of trying it as relative.
    --p_;
    return true;
  }
  if (ch != ':') {
    buffer_.clear();
    state_ = State::no_scheme;
    // The loop's increment makes this 0: the whole input is read again as a relative reference, as
    // for "a/b", whose "a" looked like a scheme.
    p_ = -1;
    return true;
  }
  set_scheme(std::move(buffer_));
  // A moved-from string has an unspecified value, and the path state appends to this buffer.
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
    // No slash follows a scheme that is not special, as in "mailto:a": the rest is one opaque text
    // rather than segments.
    url_.opaque_path_.emplace();
    state_ = State::opaque_path;
  }
  return true;
}

bool UrlParser::no_scheme_state() {
  const int ch = c();
  // A base with an opaque path has no segments to resolve against, so it takes a fragment alone:
  // "#f" against "mailto:a" gives "mailto:a#f", while "b" or an empty input fails.
  if (!base_ || (base_->has_opaque_path() && ch != '#')) return stop("missing scheme");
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
  return true;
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

// Runs from the authority's start to its end in one call; an "@" hands
// what came before it to the credentials.
bool UrlParser::authority_state() {
  const ByteTable& stops = special_ ? kAuthorityStops.special : kAuthorityStops.other;
  for (;; ++p_) {
    while (p_ < n() && !stops[static_cast<unsigned char>(in_[p_])]) ++p_;
    if (c() == '@') {
      take_credentials(in_.substr(mark_, p_ - mark_));
      mark_ = p_ + 1;
      continue;
    }
    if (at_sign_seen_ && p_ == mark_) return stop("missing host");
    // Goes back to just before the host, whose end and port host_state() finds for itself.
    p_ = mark_ - 1;
    state_ = State::host;
    return true;
  }
}

void UrlParser::take_credentials(std::string_view text) {
  // An earlier "@" turned out to be part of the credentials: "a@b@h" gives the username "a%40b",
  // and "u:p@q@h" the password "p%40q".
  if (at_sign_seen_) (password_token_seen_ ? url_.password_ : url_.username_) += "%40";
  at_sign_seen_ = true;
  if (!password_token_seen_) {
    std::size_t colon = text.find(':');
    // The first colon splits name from password; without one, substr with npos takes the whole
    // text as the name. Later colons stay in the password.
    append_encoded(url_.username_, text.substr(0, colon), userinfo_set());
    if (colon == std::string_view::npos) return;
    password_token_seen_ = true;
    text.remove_prefix(colon + 1);
  }
  append_encoded(url_.password_, text, userinfo_set());
}

bool UrlParser::host_state() {
  const ByteTable& stops = special_ ? kHostStops.special : kHostStops.other;
  for (;; ++p_) {
    while (p_ < n() && !stops[static_cast<unsigned char>(in_[p_])]) ++p_;
    const int ch = c();
    if (ch == ':' && !inside_brackets_) {
      // An empty host before a port is refused for every scheme, while the check below refuses an
      // empty host for special schemes only.
      if (p_ == mark_) return stop("missing host");
      return set_host(in_.substr(mark_, p_ - mark_), State::port);
    }
    if (is_authority_end(ch)) {
      if (special_ && p_ == mark_) return stop("missing host");
      bool ok = set_host(in_.substr(mark_, p_ - mark_), State::path_start);
      // Steps back so that the path start sees the delimiter; the branch for a colon does not,
      // since the colon is used up.
      --p_;
      return ok;
    }
    if (ch == '[') inside_brackets_ = true;
    if (ch == ']') inside_brackets_ = false;
  }
}

bool UrlParser::set_host(std::string_view text, State next) {
  // The second argument is true for schemes that are not special, whose hosts the URL Standard
  // treats as opaque.
  auto host = parse_host(text, !special_);
  if (!host) return stop_with(host.error());
  url_.host_ = std::move(host.value());
  state_ = next;
  return true;
}

bool UrlParser::port_state() {
  const int ch = c();
  if (ch != kEof && is_ascii_digit(ch)) {
    port_digits_ = true;
    for (; p_ < n() && is_ascii_digit(in_[p_]); ++p_) {
      port_value_ = port_value_ * 10 + (in_[p_] - '0');
      // Checked after each digit, so the value is at most 655,359 and cannot overflow however many
      // digits follow. Leading zeros do no harm: "00080" is 80.
      if (port_value_ > 65535) return stop("port out of range");
    }
    --p_;
    return true;
  }
  if (!is_authority_end(ch)) return stop("invalid port");
  if (port_digits_) {
    auto port = static_cast<std::uint16_t>(port_value_);
    if (default_port(url_.scheme_) == port)
      url_.port_.reset();
    else
      url_.port_ = port;
  }
  state_ = State::path_start;
  --p_;
  return true;
}

void UrlParser::file_state() {
  const int ch = c();
  // Needed when a relative reference comes here from no_scheme_state(), which sets no scheme for a
  // file base.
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
      if (!starts_with_windows_drive_letter(from_pointer()))
        shorten_path();
      else
        url_.path_segments_.clear();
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

bool UrlParser::file_host_state() {
  const int ch = c();
  // Returning without moving p_ lets run() advance one byte, until the host text ends.
  if (!(is_path_end(ch) || ch == '\\' || ch == '?' || ch == '#')) return true;
  --p_;
  // p_ has just been stepped back, so p_ + 1 is the delimiter and the text ends before it.
  std::string_view text = in_.substr(mark_, p_ + 1 - mark_);
  if (is_windows_drive_letter(text)) {
    buffer_.assign(text);  // the path state takes it as the first segment
    state_ = State::path;
  } else if (text.empty()) {
    url_.host_.emplace();
    state_ = State::path_start;
  } else {
    auto host = parse_host(text, !special_);
    if (!host) return stop_with(host.error());
    if (host.value() == "localhost") host.value().clear();
    url_.host_ = std::move(host.value());
    state_ = State::path_start;
  }
  return true;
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

// Runs segment by segment up to "?", "#" or the end in one call.
void UrlParser::path_state() {
  auto& path = url_.path_segments_;
  const ScanTable& scan = special_ ? scans().special_segment : scans().segment;
  for (;; ++p_) {
    p_ += static_cast<std::ptrdiff_t>(append_until_end(buffer_, from_pointer(), scan));
    const int ch = c();
    const bool slash = ch == '/' || (special_ && ch == '\\');
    if (is_double_dot(buffer_)) {
      shorten_path();
      // A dot segment at the end of the path leaves a trailing slash: "/a/b/.." gives "/a/", and
      // "/a/." gives "/a/" as well. When a slash follows, the next round adds the next segment
      // itself.
      if (!slash) path.emplace_back();
    } else if (is_single_dot(buffer_)) {
      if (!slash) path.emplace_back();
    } else {
      if (url_.scheme_ == "file" && path.empty() && is_windows_drive_letter(buffer_))
        buffer_[1] = ':';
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
    // p_ is left on "?", "#" or the end, and buffer_ is empty. After a slash the loop goes on with
    // the next segment, so "/a/" ends with an empty one.
    if (!slash) return;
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
    // A space stays as it is unless "?" or "#" comes right after it: "x:a b" is kept, "x:a #f"
    // gives "x:a%20#f". Spaces at the end of the input have been trimmed before the parse.
    path += (!rest.empty() && (rest[0] == '?' || rest[0] == '#')) ? "%20" : " ";
  } else if (ch != kEof) {
    std::ptrdiff_t end = p_;
    while (end < n() && in_[end] != '?' && in_[end] != '#' && in_[end] != ' ') ++end;
    append_encoded(path, in_.substr(p_, end - p_), c0_control_set());
    // At least one byte was taken, since ch is none of the stops; the loop's increment then moves
    // on to the stop itself.
    p_ = end - 1;
  }
}

Result<Url> Url::parse(std::string_view input, const Url* base) {
  // Declared here so that it lives until run() returns, as the parser may read from it. The result
  // holds strings of its own.
  std::string storage;
  return UrlParser(clean_input(input, storage), base).run();
}

}  // namespace trevani::net
