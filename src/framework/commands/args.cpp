/*
 * Reads typed values out of a command's JSON arguments and reports a bad shape as a failed Result.
 * Every reader gets its value through one lookup that treats an explicit null like an absent
 * member. Absence then becomes an error, the caller's fallback or an empty optional, depending on
 * the reader.
 */
#include "framework/commands/args.h"

#include <limits>

namespace trevani::fw {
namespace {

Error missing(const char* name) { return fail(std::string("missing argument `") + name + "`"); }

Error wrong(const char* name, const char* what) {
  return fail(std::string("argument `") + name + "` must be " + what);
}

// The pointer refers into args, so it must not outlive them. Arguments that are not an object
// count as having no members.
const Json* member(const Json& args, const char* name) {
  if (!args.is_object()) return nullptr;
  auto found = args.find(name);
  if (found == args.end() || found->is_null()) return nullptr;
  return &*found;
}

template <class Int>
Result<Int> int_arg(const Json& args, const char* name, const char* what) {
  const Json* value = member(args, name);
  if (!value) return missing(name);
  // A number stored as floating point, such as 3.0, is refused too.
  if (!value->is_number_integer()) return wrong(name, what);
  if (value->is_number_unsigned()) {
    auto number = value->get<std::uint64_t>();
    // Compared as 64-bit unsigned before narrowing: for a u32, 4294967296 fails here instead of
    // wrapping to 0.
    if (number > static_cast<std::uint64_t>(std::numeric_limits<Int>::max()))
      return wrong(name, what);
    return static_cast<Int>(number);
  }
  auto number = value->get<std::int64_t>();
  // For a u32, both limits widen to int64, so -1 is below 0 and refused. An unsigned 64-bit Int
  // would break this comparison.
  if (number < std::numeric_limits<Int>::min() || number > std::numeric_limits<Int>::max())
    return wrong(name, what);
  return static_cast<Int>(number);
}

}  // namespace

Result<std::string> string_arg(const Json& args, const char* name) {
  auto value = optional_string_arg(args, name);
  if (!value) return fail(value.error());
  // The outer Result has already ruled out a wrong type; an empty optional here means absent or
  // null.
  if (!*value) return missing(name);
  return std::move(**value);
}

Result<std::optional<std::string>> optional_string_arg(const Json& args, const char* name) {
  const Json* value = member(args, name);
  if (!value) return std::optional<std::string>();
  if (!value->is_string()) return wrong(name, "a string");
  return std::optional<std::string>(value->get<std::string>());
}

Result<bool> bool_arg(const Json& args, const char* name, bool fallback) {
  const Json* value = member(args, name);
  if (!value) return fallback;
  if (!value->is_boolean()) return wrong(name, "true or false");
  return value->get<bool>();
}

Result<std::uint32_t> u32_arg(const Json& args, const char* name) {
  return int_arg<std::uint32_t>(args, name, "a whole number from 0 to 4294967295");
}

Result<std::int32_t> i32_arg(const Json& args, const char* name) {
  return int_arg<std::int32_t>(args, name, "a whole number from -2147483648 to 2147483647");
}

Result<std::vector<std::string>> strings_arg(const Json& args, const char* name) {
  const Json* value = member(args, name);
  if (!value) return missing(name);
  if (!value->is_array()) return wrong(name, "a list of strings");
  std::vector<std::string> items;
  for (const auto& item : *value) {
    // One item of another type fails the whole list, while an empty array gives an empty list.
    if (!item.is_string()) return wrong(name, "a list of strings");
    items.push_back(item.get<std::string>());
  }
  return items;
}

}  // namespace trevani::fw
