#pragma once
// Scopes of addresses: entries {"url": pattern}, as the opener's.

#include <string>
#include <string_view>

#include "base/result.h"
#include "framework/acl/scope_list.h"

namespace trevani::fw {

/// The address as the URL parser serialises it, when that form matches the
/// "url" pattern of an allow entry and of no deny entry. Matching the
/// serialised form means the address checked is the address used. Fails
/// with "invalid address ..." or "address not allowed by scope: <address>".
Result<std::string> url_in_scope(const ScopeList& scope, std::string_view address);

}  // namespace trevani::fw
