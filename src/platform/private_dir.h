#pragma once
// Folders that only this user can enter, for files another user must not
// plant or read (the single-instance socket and its lock).

#include <string>

#include "base/result.h"

namespace trevani::platform {

/// The folder itself (not a link), owned by the effective user, with no
/// permission for group or others.
bool is_private_dir(const std::string& path);

/// Makes the folder with mode 0700 when it is missing (its parent must
/// exist), then checks it with is_private_dir; never changes a folder that
/// was there.
Result<std::string> make_private_dir(const std::string& path);

/// This user's folder for the files of one running program, the first that
/// is private: "<name>" in $XDG_RUNTIME_DIR (itself private); "<name>-<uid>"
/// in $TMPDIR (else /tmp); "run" in "<user data folder>/<name>". A planted
/// folder of another user is passed over, never used.
Result<std::string> private_runtime_dir(const std::string& name);

}  // namespace trevani::platform
