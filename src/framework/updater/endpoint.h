#pragma once
// Update service addresses with placeholders: {{current_version}}, {{target}},
// {{arch}} and {{bundle_type}}, written plainly or percent-encoded
// (%7B%7Btarget%7D%7D).

#include <string>
#include <string_view>

#include "base/result.h"

namespace trevani::fw {

struct EndpointValues {
  std::string current_version;
  std::string target = "linux";
  std::string arch = "x86_64";
  std::string bundle_type = "tar.gz";
};

/// The text with every known placeholder replaced; unknown ones stay.
std::string expand_endpoint(std::string_view endpoint, const EndpointValues& values);

/// The expanded address, which must parse and use https.
Result<std::string> endpoint_url(std::string_view endpoint, const EndpointValues& values);

}  // namespace trevani::fw
