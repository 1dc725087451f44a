// The updater facility: pages ask for a newer release and install it. The
// release found by check stays a resource of the calling window until it is
// installed or closed.

#include <chrono>

#include "framework/commands/args.h"
#include "framework/commands/command_table.h"
#include "framework/updater/updater.h"

namespace trevani::fw {
namespace {

Json update_to_json(std::uint32_t rid, const Update& update) {
  return {{"rid", rid},
          {"version", update.version},
          {"current_version", update.current_version},
          {"notes", update.notes ? Json(*update.notes) : Json(nullptr)},
          {"pub_date", update.pub_date ? Json(*update.pub_date) : Json(nullptr)}};
}

// A page's check has the update flow's deadline unless it asks for another;
// it may not ask for none, nor for one that holds a worker (and, through the
// release it finds, a download) for more than two minutes.
constexpr std::uint32_t default_timeout_ms = 15'000;
constexpr std::uint32_t max_timeout_ms = 120'000;

Result<std::chrono::milliseconds> timeout_arg(const Json& args) {
  if (!args.contains("timeout")) return std::chrono::milliseconds(default_timeout_ms);
  auto timeout = u32_arg(args, "timeout");
  if (!timeout || *timeout == 0 || *timeout > max_timeout_ms)
    return fail("argument `timeout` must be a whole number of milliseconds from 1 to " +
                std::to_string(max_timeout_ms));
  return std::chrono::milliseconds(*timeout);
}

Result<Json> check(CommandCall& call) {
  auto timeout = timeout_arg(call.args());
  if (!timeout) return fail(timeout.error());
  auto builder = updater_builder(call.services.app);
  builder.timeout(*timeout);
  auto updater = builder.build();
  if (!updater) return fail(updater.error());
  auto found = updater->check();
  if (!found) return fail(found.error());
  if (!*found) return Json(nullptr);
  auto update = std::make_shared<Update>(std::move(**found));
  std::uint32_t rid = call.services.resources.add(call.window_label(), update);
  return update_to_json(rid, *update);
}

Result<std::shared_ptr<Update>> update_arg(CommandCall& call) {
  auto rid = u32_arg(call.args(), "rid");
  if (!rid) return fail(rid.error());
  auto update = call.services.resources.get<Update>(call.window_label(), *rid);
  if (!update) return fail("no update with resource id " + std::to_string(*rid));
  return update;
}

Result<Json> download_and_install(CommandCall& call) {
  auto update = update_arg(call);
  if (!update) return fail(update.error());
  if (auto done = (*update)->download_and_install({}, {}); !done) return fail(done.error());
  return Json(nullptr);
}

// The package is verified and unpacked in the step that downloads it, so
// there is no downloaded-but-not-installed state to hand out.
Result<Json> one_step_only(CommandCall& call) {
  auto update = update_arg(call);
  if (!update) return fail(update.error());
  return fail(
      "this updater downloads and installs in one step: use plugin:updater|download_and_install");
}

}  // namespace

void add_updater_commands(CommandTable& table) {
  table["plugin:updater|check"] = check;
  table["plugin:updater|download_and_install"] = download_and_install;
  table["plugin:updater|download"] = one_step_only;
  table["plugin:updater|install"] = one_step_only;
}

}  // namespace trevani::fw
