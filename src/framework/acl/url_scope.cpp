/*
 * Parses an address, tests its serialised form against the scope's patterns and returns that form,
 * so callers should use the result rather than their input.
 */
#include "framework/acl/url_scope.h"

#include <algorithm>

#include "framework/acl/glob.h"
#include "net/url.h"

namespace trevani::fw {
namespace {

bool any_entry_matches(const std::vector<Json>& entries, const std::string& url) {
  return std::any_of(entries.begin(), entries.end(), [&](const Json& entry) {
    // An entry that is no object or lacks a string "url" matches nothing and raises no error.
    if (!entry.is_object()) return false;
    auto pattern = entry.find("url");
    return pattern != entry.end() && pattern->is_string() &&
           glob_match(pattern->get_ref<const std::string&>(), url);
  });
}

}  // namespace

Result<std::string> url_in_scope(const ScopeList& scope, std::string_view address) {
  auto url = net::Url::parse(address);
  if (!url) return fail("invalid address " + json_string_literal(address) + ": " + url.error());
  std::string href = url->href();
  // Deny wins over allow, and an empty allow list refuses every address.
  if (any_entry_matches(scope.deny, href) || !any_entry_matches(scope.allow, href))
    return fail("address not allowed by scope: " + href);
  return href;
}

}  // namespace trevani::fw
