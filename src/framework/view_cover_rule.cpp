#include "framework/view_cover_rule.h"

#include "framework/pages_origin.h"

namespace trevani::fw {

bool leaves_embedded_page(const std::optional<net::Url>& previous, const net::Url& target) {
  return previous && is_embedded_page(*previous) && !is_embedded_page(target);
}

bool reports_new_page_painted(std::string_view console_message) {
  if (console_message.substr(0, paint_report_prefix.size()) != paint_report_prefix) return false;
  auto url = net::Url::parse(console_message.substr(paint_report_prefix.size()));
  return url && !is_embedded_page(*url);
}

}  // namespace trevani::fw
