// Images, menus and tray icons made by pages: this framework has none of
// them (the application's menu is native code's). Their commands pass the
// access check like any other and then answer that.

#include "framework/commands/command_table.h"

namespace trevani::fw {
namespace {

void add_facility(CommandTable& table, const std::string& facility,
                  std::initializer_list<const char*> commands) {
  for (const char* command : commands) {
    std::string key = "plugin:" + facility + "|" + command;
    table[key] = [key](CommandCall&) -> Result<Json> {
      return fail("command " + key + " is not supported by this framework");
    };
  }
}

}  // namespace

void add_unsupported_commands(CommandTable& table) {
  add_facility(table, "image", {"from_bytes", "from_path", "new", "rgba", "size"});
  add_facility(table, "menu",
               {"append",
                "create_default",
                "get",
                "insert",
                "is_checked",
                "is_enabled",
                "items",
                "new",
                "popup",
                "prepend",
                "remove",
                "remove_at",
                "set_accelerator",
                "set_as_app_menu",
                "set_as_help_menu_for_nsapp",
                "set_as_window_menu",
                "set_as_windows_menu_for_nsapp",
                "set_checked",
                "set_enabled",
                "set_icon",
                "set_text",
                "text"});
  add_facility(table, "tray",
               {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template",
                "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click",
                "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"});
}

}  // namespace trevani::fw
