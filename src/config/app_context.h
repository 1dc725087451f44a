#pragma once
// The generated configuration: the application's identity, its update
// client settings, the embedded pages, the window icon, and the capability.

#include "framework/context.h"

namespace trevani::config {

inline constexpr char product_name[] = "澄屿";
inline constexpr char version[] = "2.0.0";
inline constexpr char identifier[] = "com.calderwyn.agent";
inline constexpr char dev_url[] = "http://127.0.0.1:1420/";

/// Made once per process, on the context-creation thread.
fw::AppContext make_app_context(fw::PageTable pages);

/// The update client settings: {"endpoints": [...], "pubkey": ..., "requireSignedVersion": true}.
fw::Json updater_settings();

}  // namespace trevani::config
