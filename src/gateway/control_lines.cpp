#include "gateway/control_lines.h"

#include <thread>

#include "base/panic.h"
#include "base/text.h"
#include "shell/mode_selection.h"
#include "shell/page_actions.h"

namespace trevani {
namespace {

constexpr std::string_view refresh_word = "trevani-refresh";
constexpr std::string_view navigate_prefix = "trevani-navigate ";
constexpr std::string_view pick_dir_prefix = "trevani-pick-dir ";

}  // namespace

ControlLine match_control_line(const std::string& line) {
  if (line.size() == refresh_word.size())
    return line == refresh_word ? ControlLine{ControlLine::Kind::refresh, ""} : ControlLine{};
  if (line.size() < navigate_prefix.size()) return {};
  std::string_view head(line.data(), navigate_prefix.size());
  std::string rest = line.substr(navigate_prefix.size());
  if (head == navigate_prefix) return {ControlLine::Kind::navigate, rest};
  if (head == pick_dir_prefix) return {ControlLine::Kind::pick_dir, std::string(trim_unicode_whitespace(rest))};
  return {};
}

void pick_work_dir_thread(fw::AppHandle app, std::string request_id) {
  pick_workspace(app, request_id);
}

void dispatch_gateway_lines(LineReceiver lines, fw::AppHandle app) {
  while (auto line = lines.receive()) {
    auto request = match_control_line(*line);
    switch (request.kind) {
      case ControlLine::Kind::refresh:
        refresh_chat(app);
        break;
      case ControlLine::Kind::navigate:
        navigate_command(app, request.argument);
        break;
      case ControlLine::Kind::pick_dir:
        if (request.argument.empty()) break;
        std::thread([app, id = std::move(request.argument)]() mutable {
          run_catching_panic([&] { pick_work_dir_thread(app, id); });
        }).detach();
        break;
      case ControlLine::Kind::none:
        break;
    }
  }
}

}  // namespace trevani
