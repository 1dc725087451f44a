#pragma once
// Which processes are this program's own. The product's words mark them in
// a command line where the install path carries them; on this system paths
// are lower case, so the program's own executable and the gateway it starts
// from its resource folder count as well.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/process_info.h"

namespace trevani {

/// What identifies this program's processes.
struct OwnProgram {
  /// The executable's path, links resolved.
  std::string executable_path;
  std::optional<platform::FileId> executable;
  /// The gateway script in the executable's resource folder.
  std::optional<platform::FileId> gateway_script;
};

/// The program installed at executable_path.
OwnProgram own_program_at(const std::string& executable_path);

/// The running program, looked up once.
const OwnProgram& this_program();

/// Whether a command line carries "Trevani" or "澄屿" (case-sensitive).
bool has_product_marker(std::string_view command_line);

/// A product marker in the command line; or the process runs own's
/// executable (same path or same file); or it is a `node` whose script is
/// own's gateway script.
bool is_own_process(std::uint32_t pid, std::string_view command_line,
                    const OwnProgram& own = this_program());

}  // namespace trevani
