#pragma once
// Reading a command's JSON arguments. Every reader fails with a text that
// names the argument: "missing argument `path`", "argument `path` must be a
// string".

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "framework/json.h"

namespace trevani::fw {

Result<std::string> string_arg(const Json& args, const char* name);
Result<std::optional<std::string>> optional_string_arg(const Json& args, const char* name);
Result<bool> bool_arg(const Json& args, const char* name, bool fallback);
Result<std::uint32_t> u32_arg(const Json& args, const char* name);
Result<std::int32_t> i32_arg(const Json& args, const char* name);
Result<std::vector<std::string>> strings_arg(const Json& args, const char* name);

}  // namespace trevani::fw
