/*
 * Fills the placeholders in an update endpoint and accepts the result only as a valid https URL.
 * expand_endpoint scans left to right, asking placeholder_at at each position, and endpoint_url
 * checks the expanded text.
 */
#include "framework/updater/endpoint.h"

#include <optional>
#include <utility>

#include "net/url.h"

namespace trevani::fw {
namespace {

// Only text is folded to upper case, so prefix must be given in upper case; "%7b%7b" then matches
// "%7B%7B".
bool starts_with_nocase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != prefix[i]) return false;
  }
  return true;
}

// Length of an opening or closing brace pair at the start of text, or 0.
std::size_t brace_pair(std::string_view text, char brace, std::string_view encoded) {
  if (text.size() >= 2 && text[0] == brace && text[1] == brace) return 2;
  return starts_with_nocase(text, encoded) ? encoded.size() : 0;
}

// length covers braces and name; value points into the caller's EndpointValues, which must outlive
// it.
struct Placeholder {
  std::size_t length;
  const std::string* value;
};

std::optional<Placeholder> placeholder_at(std::string_view text, const EndpointValues& values) {
  const std::pair<std::string_view, const std::string*> names[] = {
      {"current_version", &values.current_version},
      {"target", &values.target},
      {"arch", &values.arch},
      {"bundle_type", &values.bundle_type},
  };
  auto open = brace_pair(text, '{', "%7B%7B");
  if (!open) return std::nullopt;
  auto rest = text.substr(open);
  for (const auto& [name, value] : names) {
    if (!rest.starts_with(name)) continue;
    // The closing pair must follow the name directly, so "{{targets}}" is no placeholder. For
    // "{{target}}" the length is 2 + 6 + 2 = 10.
    auto close = brace_pair(rest.substr(name.size()), '}', "%7D%7D");
    if (close) return Placeholder{open + name.size() + close, value};
  }
  return std::nullopt;
}

}  // namespace

std::string expand_endpoint(std::string_view endpoint, const EndpointValues& values) {
  std::string out;
  for (std::size_t i = 0; i < endpoint.size();) {
    if (auto found = placeholder_at(endpoint.substr(i), values)) {
      // The inserted value is not scanned again, so braces inside it stay as they are. Unknown
      // names are copied through character by character.
      out += *found->value;
      i += found->length;
    } else {
      out += endpoint[i++];
    }
  }
  return out;
}

Result<std::string> endpoint_url(std::string_view endpoint, const EndpointValues& values) {
  auto text = expand_endpoint(endpoint, values);
  auto url = net::Url::parse(text);
  if (!url) return fail("the update endpoint is not a valid address: " + text);
  // Checked on the parsed URL after expansion, so the inserted values are covered as well.
  if (url->scheme() != "https") return fail("the update endpoint must use https: " + text);
  return url->href();
}

}  // namespace trevani::fw
