// The event facility: pages listen to named events and emit them to the
// listeners of every window, or of one.

#include "framework/commands/args.h"
#include "framework/commands/command_table.h"

namespace trevani::fw {
namespace {

Result<std::string> event_arg(const Json& args) {
  auto event = string_arg(args, "event");
  if (!event) return event;
  if (auto valid = check_event_name(*event); !valid) return fail(valid.error());
  return event;
}

// An event sent without a payload reaches its listeners with payload null.
Json payload_of(const Json& args) {
  auto payload = args.find("payload");
  return payload == args.end() ? Json(nullptr) : *payload;
}

// Works on the copy that listeners returns, so the hub's lock is not held while scripts are handed
// to the windows. A window with two listeners for the event gets two scripts, each with its own
// id. The answer is null even when nobody listens.
Result<Json> deliver(CommandCall& call, const std::string* target) {
  auto event = event_arg(call.args());
  if (!event) return fail(event.error());
  Json payload = payload_of(call.args());
  for (const auto& listener : call.services.events.listeners(*event, target))
    if (auto window = call.services.app.get_window(listener.window))
      (void)window->eval(event_delivery_script(listener, payload));  // a gone page misses it
  return Json(nullptr);
}

Result<Json> listen(CommandCall& call) {
  auto event = event_arg(call.args());
  if (!event) return fail(event.error());
  // The listener is tied to the calling window's label, not to an argument; the page needs the
  // returned id to unlisten.
  return Json(call.services.events.listen(call.window_label(), *event));
}

Result<Json> unlisten(CommandCall& call) {
  auto event = event_arg(call.args());
  if (!event) return fail(event.error());
  auto id = u32_arg(call.args(), "id");
  if (!id) return fail(id.error());
  // Matches only the calling window's own listeners: another window's id gives the same error as
  // an unknown one.
  if (!call.services.events.unlisten(call.window_label(), *event, *id))
    return fail("no listener " + std::to_string(*id) + " for event " + json_string_literal(*event));
  return Json(nullptr);
}

Result<Json> emit_to(CommandCall& call) {
  auto target = string_arg(call.args(), "target");
  if (!target) return fail(target.error());
  // target outlives the call, so the pointer into it stays valid; a window without listeners is no
  // error.
  return deliver(call, &*target);
}

}  // namespace

Command listen_command() { return listen; }
Command unlisten_command() { return unlisten; }

void add_event_commands(CommandTable& table) {
  table["plugin:event|listen"] = listen;
  table["plugin:event|unlisten"] = unlisten;
  // The null target means every window, the sender's own included.
  table["plugin:event|emit"] = [](CommandCall& call) { return deliver(call, nullptr); };
  table["plugin:event|emit_to"] = emit_to;
}

}  // namespace trevani::fw
