#pragma once
// Installing a verified update package over the install folder (the folder
// of the installed executable): unpack beside it, check the result, swap.

#include <string>

#include "base/result.h"
#include "framework/updater/folder_swap.h"
#include "framework/updater/package_limits.h"

namespace trevani::fw {

/// One update at a time in this process: a page's install, the update flow's
/// and the start's clean-up share the download folder. Held from before the
/// download until the install has ended; taking it never waits.
class InstallClaim {
 public:
  InstallClaim();
  ~InstallClaim();
  InstallClaim(const InstallClaim&) = delete;
  InstallClaim& operator=(const InstallClaim&) = delete;
  /// False when another holder has it.
  bool held() const { return held_; }

 private:
  bool held_;
};

struct InstallTarget {
  /// The install folder, absolute.
  std::string dir;
  /// The executable the new version must hold at its top, e.g. "trevani".
  std::string executable_name;
};

/// Fails with the reason when dir or the folder holding it is not writable.
Status check_install_folder_writable(const std::string& dir);

/// Unpacks package beside the install folder and swaps it in. Only an
/// installed folder that holds nothing else is replaced, and only by a package
/// that is an install too (see install_list.h). On failure the install folder
/// is untouched and the staged copy removed.
Status install_package(const std::string& package, const InstallTarget& target,
                       const PackageLimits& limits, const SwapSteps& steps = SwapSteps::system());

/// A new, empty download folder beside dir (a leftover one is removed first).
Result<std::string> make_download_folder(const std::string& dir);

/// Cleans up after an interrupted download or install; for the start, before
/// any download of this run. Does nothing while an install of this run holds
/// the claim: that install cleans up before it unpacks.
Status recover_install_folder(const std::string& dir);

}  // namespace trevani::fw
