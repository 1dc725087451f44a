/*
 * Keeps the listeners of all windows in one list behind one lock and writes the script that fires
 * an event in a page. Lookups return copies, so a caller can build and send scripts after the lock
 * is released. The hub does not check event names itself: check_event_name has to run before
 * listen.
 */
#include "framework/commands/event_hub.h"

#include <algorithm>
#include <cctype>

#include "framework/pages_origin.h"

namespace trevani::fw {

std::uint32_t EventHub::listen(const std::string& window, const std::string& event) {
  std::lock_guard guard(lock_);
  // Ids run from 1 across all windows and events, so a page that listens twice to one event gets
  // two ids, each removed on its own.
  std::uint32_t id = next_++;
  listeners_.push_back({window, event, id});
  return id;
}

bool EventHub::unlisten(const std::string& window, const std::string& event, std::uint32_t id) {
  std::lock_guard guard(lock_);
  auto found = std::find_if(listeners_.begin(), listeners_.end(), [&](const Listener& l) {
    return l.window == window && l.event == event && l.id == id;
  });
  if (found == listeners_.end()) return false;
  listeners_.erase(found);
  return true;
}

std::vector<Listener> EventHub::listeners(const std::string& event,
                                          const std::string* target) const {
  std::lock_guard guard(lock_);
  std::vector<Listener> found;
  for (const auto& listener : listeners_)
    if (listener.event == event && (!target || listener.window == *target))
      found.push_back(listener);
  return found;
}

Status check_event_name(const std::string& name) {
  bool ok = !name.empty() && name.size() <= 256 &&
            std::all_of(name.begin(), name.end(), [](unsigned char c) {
              return std::isalnum(c) || c == '-' || c == '/' || c == ':' || c == '_';
            });
  if (!ok)
    return fail("event name " + json_string_literal(name) +
                " must be 1 to 256 letters, digits, \"-\", \"/\", \":\" or \"_\"");
  return {};
}

// Whatever page the window shows by now, the event is only dispatched when
// it is one of ours: location is unforgeable, so a remote page cannot
// pretend.
std::string event_delivery_script(const Listener& listener, const Json& payload) {
  // The JSON is pasted into the script as an object literal, such as
  // {"event":"saved","id":7,"payload":null}.
  Json detail = {{"event", listener.event}, {"id", listener.id}, {"payload", payload}};
  return std::string("if (window.location.origin === ") +
         json_string_literal(embedded_pages_origin) +
         ") window.dispatchEvent(new CustomEvent(\"trevani-event\", {detail: " +
         compact_json(detail) + "}));";
}

}  // namespace trevani::fw
