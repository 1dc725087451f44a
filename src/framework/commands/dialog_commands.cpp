// The dialog facility: message, open and save dialogs, owned by the calling
// window and waited for on the command's thread.

#include "framework/commands/args.h"
#include "framework/commands/command_table.h"

namespace trevani::fw {
namespace {

// An empty result, when the calling window cannot be had or has no native handle, leaves the
// dialog without an owner; it does not fail the command.
std::optional<NativeHandle> owner_of(CommandCall& call) {
  auto window = call.window();
  return window ? (*window)->native_handle() : std::nullopt;
}

// The Result tells a failed read from a good one, and the optional inside it an absent `kind` from
// a given one, hence the two checks. Absent means info, and the match is exact: "Error" is
// refused.
Result<MessageLevel> level_arg(const Json& args) {
  auto kind = optional_string_arg(args, "kind");
  if (!kind) return fail(kind.error());
  if (!*kind || **kind == "info") return MessageLevel::info;
  if (**kind == "warning") return MessageLevel::warning;
  if (**kind == "error") return MessageLevel::error;
  return fail("argument `kind` must be \"info\", \"warning\" or \"error\"");
}

Result<Json> message(CommandCall& call) {
  const Json& args = call.args();
  auto text = string_arg(args, "message");
  if (!text) return fail(text.error());
  auto title = optional_string_arg(args, "title");
  if (!title) return fail(title.error());
  auto level = level_arg(args);
  if (!level) return fail(level.error());
  auto ok_label = optional_string_arg(args, "ok_label");
  if (!ok_label) return fail(ok_label.error());
  auto cancel_label = optional_string_arg(args, "cancel_label");
  if (!cancel_label) return fail(cancel_label.error());
  // ok_label may come alone, but a cancel_label without it is refused before any dialog appears.
  if (*cancel_label && !*ok_label) return fail("argument `cancel_label` needs `ok_label`");

  MessageDialog dialog;
  // Only an absent title falls back to the package name; an empty string counts as given and
  // stays.
  dialog.title = title->value_or(call.services.app.context().package.name);
  dialog.text = *text;
  dialog.level = *level;
  dialog.ok_label = *ok_label;
  dialog.cancel_label = *cancel_label;
  dialog.owner = owner_of(call);
  auto answer = call.services.app.message(dialog);
  return Json{{"accepted", answer.accepted}, {"button", answer.button}};
}

Result<std::vector<FileFilter>> filters_arg(const Json& args) {
  std::vector<FileFilter> filters;
  auto list = args.find("filters");
  if (list == args.end() || list->is_null()) return filters;
  if (!list->is_array()) return fail("argument `filters` must be a list of {name, extensions}");
  for (const auto& item : *list) {
    auto name = string_arg(item, "name");
    auto extensions = strings_arg(item, "extensions");
    // One bad item fails the whole list, and the message describes the expected shape instead of
    // passing on the item's own error.
    if (!name || !extensions)
      return fail("argument `filters` must be a list of {name, extensions}");
    filters.push_back({*name, *extensions});
  }
  return filters;
}

// Reads the arguments that open and save share, so an error in one of them, `multiple` included,
// fails either command before a dialog is shown.
Result<FileDialog> file_dialog(CommandCall& call) {
  const Json& args = call.args();
  auto title = optional_string_arg(args, "title");
  if (!title) return fail(title.error());
  auto default_path = optional_string_arg(args, "default_path");
  if (!default_path) return fail(default_path.error());
  auto filters = filters_arg(args);
  if (!filters) return fail(filters.error());
  auto multiple = bool_arg(args, "multiple", false);
  if (!multiple) return fail(multiple.error());
  // The initialization is positional: the values must keep the order of FileDialog's fields.
  return FileDialog{title->value_or(""), default_path->value_or(""), *filters, *multiple,
                    owner_of(call)};
}

// The answer's shape follows the request, not the number of files picked: for one file "/a",
// `multiple` true gives ["/a"] and false gives "/a". Null stands for no choice. With `directory`
// true only the title and the owner are used, yet the other arguments are still checked.
Result<Json> open(CommandCall& call) {
  auto directory = bool_arg(call.args(), "directory", false);
  if (!directory) return fail(directory.error());
  auto dialog = file_dialog(call);
  if (!dialog) return fail(dialog.error());
  if (*directory) {
    auto folder = call.services.app.pick_folder(FolderDialog{dialog->title, dialog->owner});
    return folder ? Json(*folder) : Json(nullptr);
  }
  auto files = call.services.host->open_files(*dialog);
  // Has to come before front(), which is undefined on an empty vector.
  if (files.empty()) return Json(nullptr);
  return dialog->multiple ? Json(files) : Json(files.front());
}

Result<Json> save(CommandCall& call) {
  auto dialog = file_dialog(call);
  if (!dialog) return fail(dialog.error());
  auto file = call.services.host->save_file(*dialog);
  return file ? Json(*file) : Json(nullptr);
}

}  // namespace

void add_dialog_commands(CommandTable& table) {
  table["plugin:dialog|message"] = message;
  table["plugin:dialog|open"] = open;
  table["plugin:dialog|save"] = save;
}

}  // namespace trevani::fw
