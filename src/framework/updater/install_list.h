#pragma once
// The list that an install writes into the app folder: the top-level names it
// put there, one per line. An update replaces the whole folder, so it may only
// replace one that the install (or an earlier update) made and that holds
// nothing else; a folder the user also keeps files in (a download folder, a
// build folder) is left alone. The names are relative, so an install moved or
// copied as a whole stays an install.

#include <string>

#include "base/result.h"

namespace trevani::fw {

inline constexpr char install_list_name[] = "installed-files.txt";

/// Fails, saying why, unless the app folder dir holds its install list and
/// nothing that the list does not name.
Status check_installed_folder(const std::string& dir);

/// The same for an unpacked package: it must carry its install list, so that
/// the folder it becomes is an install too.
Status check_package_install_list(const std::string& dir);

}  // namespace trevani::fw
