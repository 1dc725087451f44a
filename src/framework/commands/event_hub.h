#pragma once
// Page listeners of named events. A listener belongs to one window; an
// event reaches it as the DOM event "trevani-event" on the page's window,
// with detail {"event", "id", "payload"}, and only while that window shows
// a local page.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "base/result.h"
#include "framework/json.h"

namespace trevani::fw {

struct Listener {
  std::string window;
  std::string event;
  std::uint32_t id = 0;
};

class EventHub {
 public:
  std::uint32_t listen(const std::string& window, const std::string& event);
  /// False when window has no such listener.
  bool unlisten(const std::string& window, const std::string& event, std::uint32_t id);
  /// The listeners of event, in every window or only in target.
  std::vector<Listener> listeners(const std::string& event,
                                  const std::string* target = nullptr) const;

 private:
  mutable std::mutex lock_;  // guards listeners_ and next_
  std::vector<Listener> listeners_;
  std::uint32_t next_ = 1;
};

/// Letters, digits, "-", "/", ":" and "_"; 1 to 256 characters.
Status check_event_name(const std::string& name);

/// The script that hands one event to a listener of a local page.
std::string event_delivery_script(const Listener& listener, const Json& payload);

}  // namespace trevani::fw
