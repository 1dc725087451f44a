#pragma once
// The URL Standard's domain parser for domains that are not ASCII: Unicode
// ToASCII (UTS #46) through ICU, with the Standard's settings.

#include <optional>
#include <string>
#include <string_view>

namespace trevani::net {

/// ToASCII of a UTF-8 domain with CheckHyphens, UseSTD3ASCIIRules and
/// VerifyDnsLength off, CheckBidi and CheckJoiners on, nontransitional.
/// Nothing when ToASCII records an error the Standard does not ignore.
std::optional<std::string> unicode_to_ascii(std::string_view domain);

}  // namespace trevani::net
