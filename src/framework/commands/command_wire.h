#pragma once
// How a page's command request travels to the native side and back: a GET
// of "trevani-ipc://ipc/<key>?<arguments as JSON>", both parts
// percent-encoded (the engine's custom schemes cannot read request bodies),
// answered with {"ok": value} or {"error": text}. Only local pages get the
// entry point that sends them, window.__trevaniInvoke(key, args).

#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "framework/json.h"

namespace trevani::fw {

inline constexpr char command_scheme[] = "trevani-ipc";
inline constexpr char command_host[] = "ipc";
inline constexpr std::size_t max_command_key_bytes = 256;
inline constexpr std::size_t max_command_args_bytes = 1 << 20;
/// Deep enough for any real argument, shallow enough for every walk.
inline constexpr std::size_t max_command_args_depth = 64;

struct WireCommand {
  std::string key;
  Json args;
};

/// From the request address's path without its leading "/" and its query
/// (nothing: no arguments, which counts as {}). Fails on an oversized key,
/// oversized arguments and arguments that are not JSON.
Result<WireCommand> parse_wire_command(std::string_view encoded_key,
                                       std::optional<std::string_view> encoded_args);
/// The two halves of it: the key is cheap to read and decides the access
/// check, the arguments are read only for a request that passed it.
Result<std::string> parse_wire_key(std::string_view encoded_key);
Result<Json> parse_wire_args(std::optional<std::string_view> encoded_args);

std::string wire_answer(const Result<Json>& answer);

/// The script that defines window.__trevaniInvoke in a document whose
/// origin is the embedded pages' own, and nothing anywhere else.
std::string invoke_entry_script();

}  // namespace trevani::fw
