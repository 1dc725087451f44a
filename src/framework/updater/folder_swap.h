#pragma once
// Replacing the install folder with a staged one so that an interruption at
// any point leaves a whole folder in place: the two are exchanged in one step
// where the file system can (renameat2 RENAME_EXCHANGE); elsewhere the old
// folder is renamed aside, the new one renamed in, and the old one put back
// if that fails. What an interrupted install leaves beside the folder is
// cleaned up before the next install and at start-up.

#include <functional>
#include <string>

#include "base/result.h"

namespace trevani::fw {

/// Where a new version is unpacked, beside the install folder.
std::string staged_folder(const std::string& dir);
/// Where the old version waits while the new one is renamed in.
std::string retired_folder(const std::string& dir);
/// Where the package is downloaded to, beside the install folder, so that a
/// download cut short is cleaned up with the rest at the next start.
std::string download_folder(const std::string& dir);

/// The renames used; tests replace them to make steps fail.
struct SwapSteps {
  std::function<int(const std::string& from, const std::string& to)> exchange;
  std::function<int(const std::string& from, const std::string& to)> rename;
  static SwapSteps system();
};

/// Puts staged in place of dir and removes the old version. On failure dir
/// is as it was (staged is left for the caller to remove).
Status swap_in_folder(const std::string& dir, const std::string& staged,
                      const SwapSteps& steps = SwapSteps::system());

/// Finishes or undoes what an interrupted install left: with dir present the
/// staged and retired folders are garbage; with dir missing the retired one
/// is put back.
Status recover_interrupted_install(const std::string& dir);

}  // namespace trevani::fw
