// The opener facility: addresses in their default application, limited to
// the opener's scope, and files shown in the file browser.

#include <filesystem>

#include "framework/acl/url_scope.h"
#include "framework/commands/args.h"
#include "framework/commands/command_table.h"

namespace trevani::fw {
namespace {

Result<Json> open_url(CommandCall& call) {
  auto url = string_arg(call.args(), "url");
  if (!url) return fail(url.error());
  auto with = optional_string_arg(call.args(), "with");
  if (!with) return fail(with.error());
  // A given `with` is refused even when it is an empty string; only leaving it out gets through.
  if (*with) return fail("opening with a chosen program is not supported; the default one is used");
  const Authority* authority = call.services.app.context().authority.get();
  // The scope is looked up for this very request; without an authority the address is checked
  // against an empty list.
  ScopeList scope = authority ? authority->scope(call.request) : ScopeList{};
  auto address = url_in_scope(scope, *url);
  if (!address) return fail("opener: " + address.error());
  // Opens the address that url_in_scope handed back, not the page's own text.
  if (auto opened = call.services.app.open_url(*address); !opened) return fail(opened.error());
  return Json(nullptr);
}

Result<Json> reveal_item_in_dir(CommandCall& call) {
  auto path = string_arg(call.args(), "path");
  if (!path) return fail(path.error());
  std::filesystem::path item(*path);
  std::error_code error;
  // The error_code overload keeps exists from throwing, so a path that cannot be examined counts
  // as missing. A relative path is refused before the disk is asked.
  if (!item.is_absolute() || !std::filesystem::exists(item, error))
    return fail("opener: " + json_string_literal(*path) + " is no existing absolute path");
  // Normalizing works on the text alone: "/a/./b/../c" becomes "/a/c", with no symbolic link
  // resolved.
  if (auto shown = call.services.host->reveal_in_file_browser(item.lexically_normal().string());
      !shown)
    return fail(shown.error());
  return Json(nullptr);
}

}  // namespace

void add_opener_commands(CommandTable& table) {
  table["plugin:opener|open_url"] = open_url;
  table["plugin:opener|reveal_item_in_dir"] = reveal_item_in_dir;
}

}  // namespace trevani::fw
