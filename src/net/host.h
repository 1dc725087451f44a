#pragma once
// The URL Standard's host parser and serializer: domains, IPv4 and IPv6
// addresses, opaque hosts. Hosts are kept in their serialized form, which
// is canonical, so equal hosts have equal text.

#include <string>
#include <string_view>

#include "base/result.h"

namespace trevani::net {

/// The host parser on input (valid UTF-8); is_opaque for URLs that are
/// not special. Gives the serialized host.
Result<std::string> parse_host(std::string_view input, bool is_opaque);

/// The ends-in-a-number checker on an ASCII domain.
bool ends_in_a_number(std::string_view domain);

}  // namespace trevani::net
