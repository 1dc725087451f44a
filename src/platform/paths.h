#pragma once
// Where things are on this system.

#include <string>

#include "base/result.h"

namespace trevani::platform {

/// The running executable, links resolved.
Result<std::string> executable_path();
Result<std::string> current_dir();
/// $XDG_DATA_HOME when it is set to an absolute path, else $HOME/.local/share.
Result<std::string> user_data_dir();

}  // namespace trevani::platform
