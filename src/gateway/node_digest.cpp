// The archive's digest through the system's digest tool.

#include <algorithm>

#include "base/text.h"
#include "gateway/node_runtime.h"
#include "platform/process.h"

namespace trevani {
namespace {

bool is_hex_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::optional<std::string> as_digest(std::string_view text) {
  if (text.size() != 64 || !std::all_of(text.begin(), text.end(), is_hex_digit)) return std::nullopt;
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), ascii_lower);
  return out;
}

std::optional<std::string> digest_from_line(std::string_view line) {
  line = trim_unicode_whitespace(line);
  auto words = split_unicode_whitespace(line);
  if (!words.empty())
    if (auto digest = as_digest(words.front())) return digest;
  return as_digest(strip_ascii_whitespace(line));
}

}  // namespace

std::string strip_ascii_whitespace(std::string_view text) {
  std::string out;
  for (char c : text)
    if (c != '\t' && c != '\n' && c != '\f' && c != '\r' && c != ' ') out.push_back(c);
  return out;
}

bool matches_node_digest(std::string_view text, std::string_view expected) {
  if (text.size() != expected.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (ascii_lower(text[i]) != expected[i]) return false;
  return true;
}

std::optional<std::string> digest_from_tool_output(std::string_view output) {
  while (!output.empty()) {
    auto end = output.find('\n');
    std::string_view line = output.substr(0, end);
    output.remove_prefix(end == std::string_view::npos ? output.size() : end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (auto digest = digest_from_line(line)) return digest;
  }
  return std::nullopt;
}

Result<std::string> certutil_sha256(const std::filesystem::path& path) {
  // The file goes in on standard input: sha256sum escapes names that hold a
  // backslash or a line break, and "-" is all it prints for the name.
  platform::Command command;
  command.program = "sha256sum";
  command.stdin_file = path.string();
  auto run = platform::run_captured(command);
  if (!run) return fail("校验 Node 失败：" + run.error());
  if (!run->succeeded())
    return fail("校验 Node 失败：" + std::string(trim_unicode_whitespace(utf8_lossy(run->err))));
  if (auto digest = digest_from_tool_output(utf8_lossy(run->out))) return *digest;
  return fail("校验 Node 失败");
}

}  // namespace trevani
