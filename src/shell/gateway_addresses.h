#pragma once
// Carrying addresses over onto the gateway's loopback base address. Pure
// functions that never fail: they fall back to fixed results.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace trevani {

/// The address carried over onto base_url: itself (normalised) when it is on
/// the base's scheme, host and port; else the base with the address's path,
/// query and fragment. base_url when either does not parse.
std::string rebase_on_gateway(std::string_view base_url, std::string_view address);

/// rebase_on_gateway plus the query pair __trevani=<milliseconds since 1970>.
std::string with_time_stamp(std::string_view base_url, std::string_view address);
/// The same with a given stamp, for tests.
std::string with_time_stamp_at(std::string_view base_url, std::string_view address,
                               std::string_view stamp);

/// The origin text ("https://host:8443"); "" when it does not parse or is opaque.
std::string origin_text(std::string_view address);

/// Whole milliseconds since 1970 as decimal digits; "0" before 1970.
std::string time_stamp_now();

}  // namespace trevani
