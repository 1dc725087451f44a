#pragma once
// application/x-www-form-urlencoded, as the WHATWG URL Standard defines it.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace trevani::net {

using FormPairs = std::vector<std::pair<std::string, std::string>>;

/// Splits at "&" (empty pieces skipped), name and value at the first "=",
/// "+" as space, percent escapes decoded; bytes that are not UTF-8 become U+FFFD.
FormPairs form_urlencoded_parse(std::string_view input);

/// ASCII alphanumerics and "*-._" stay, space becomes "+", every other byte
/// of the UTF-8 text becomes "%XX" in upper-case hex; pairs joined by "&".
std::string form_urlencoded_serialize(const FormPairs& pairs);

/// One name or value by the same byte set.
std::string form_urlencoded_encode(std::string_view text);

}  // namespace trevani::net
