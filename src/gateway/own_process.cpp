#include "gateway/own_process.h"

#include <filesystem>

#include "gateway/gateway_process.h"
#include "platform/paths.h"

namespace trevani {
namespace {

constexpr std::string_view product_word = "Trevani";
constexpr std::string_view display_name = "澄屿";
constexpr std::string_view gateway_runtime = "node";

bool runs_executable(std::uint32_t pid, const OwnProgram& own) {
  if (!own.executable_path.empty() && platform::process_executable_path(pid) == own.executable_path)
    return true;
  return own.executable && platform::process_executable(pid) == own.executable;
}

// node [options] <script> ...: the script is the first argument that is not an option.
bool runs_gateway(std::uint32_t pid, const OwnProgram& own) {
  if (!own.gateway_script) return false;
  auto exe = platform::process_executable_path(pid);
  if (!exe || std::filesystem::path(*exe).filename() != gateway_runtime) return false;
  auto args = platform::process_arguments(pid);
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i].starts_with('-')) continue;
    return platform::file_id_seen_by(pid, args[i]) == own.gateway_script;
  }
  return false;
}

}  // namespace

OwnProgram own_program_at(const std::string& executable_path) {
  if (executable_path.empty()) return {};
  std::filesystem::path exe(executable_path);
  return {executable_path, platform::file_id(executable_path),
          platform::file_id((exe.parent_path() / gateway_script_in_resources).string())};
}

const OwnProgram& this_program() {
  static const OwnProgram own = [] {
    auto path = platform::executable_path();
    OwnProgram program = own_program_at(path ? *path : std::string());
    // The file this process runs, even when its path now names another one.
    program.executable = platform::file_id("/proc/self/exe");
    return program;
  }();
  return own;
}

bool has_product_marker(std::string_view command_line) {
  return command_line.find(product_word) != std::string_view::npos ||
         command_line.find(display_name) != std::string_view::npos;
}

bool is_own_process(std::uint32_t pid, std::string_view command_line, const OwnProgram& own) {
  return has_product_marker(command_line) || runs_executable(pid, own) || runs_gateway(pid, own);
}

}  // namespace trevani
