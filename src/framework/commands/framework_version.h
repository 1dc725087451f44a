#pragma once
// The version of this web-view framework's interface, which pages may ask
// for (plugin:app|framework_version); it moves with the interface, not with
// the application.

namespace trevani::fw {

inline constexpr char framework_version[] = "1.0.0";

}  // namespace trevani::fw
