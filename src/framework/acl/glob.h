#pragma once
// The patterns of capabilities and scopes: "*" stands for any run of
// characters (none included); every other character stands for itself.

#include <string_view>

namespace trevani::fw {

bool glob_match(std::string_view pattern, std::string_view text);

}  // namespace trevani::fw
