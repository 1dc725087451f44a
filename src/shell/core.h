#pragma once
// The application's shared state, registered once when the main window opens
// and looked up by type from every handler and thread.

#include <atomic>
#include <optional>
#include <string>

#include "base/guarded.h"
#include "base/json_text.h"
#include "platform/process.h"

namespace trevani {

struct Core {
  Core(std::string base_url, std::string token, platform::ChildProcess child)
      : base_url(std::move(base_url)), token(std::move(token)), child(std::move(child)) {}

  const std::string base_url;  // never changes
  const std::string token;     // never changes
  Guarded<std::optional<platform::ChildProcess>> child;
  Guarded<double> zoom{1.0};
  Guarded<Json> origins{Json::array()};
  Guarded<std::string> upstream;
  /// True while no application has been chosen in the main window.
  std::atomic<bool> mode_select{false};
};

/// Stores the origin text of address ("" when it has none) as upstream.
void set_upstream(Core& core, std::string_view address);

}  // namespace trevani
