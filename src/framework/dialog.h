#pragma once
// Native dialogs. Blocking calls may come from any thread: the backend shows
// the dialog on the event-loop thread and the caller waits for the answer.

#include <optional>
#include <string>
#include <vector>

#include "framework/window.h"

namespace trevani::fw {

enum class MessageLevel { info, warning, error };

struct MessageDialog {
  std::string title;
  std::string text;
  MessageLevel level = MessageLevel::info;
  /// Empty: one OK button. Otherwise the accepting caption, then the declining one.
  std::optional<std::string> ok_label;
  std::optional<std::string> cancel_label;
  std::optional<NativeHandle> owner;
};

/// What the user answered: the caption of the pressed button; "" for a
/// dialog closed in any other way.
struct DialogAnswer {
  std::string button;
  bool accepted = false;
};

struct FolderDialog {
  std::string title;
  std::optional<NativeHandle> owner;
};

/// The chosen folder, as a local path. A name that is not valid UTF-8 keeps
/// its bytes; callers write it with U+FFFD in their JSON.
using FolderChoice = std::optional<std::string>;

}  // namespace trevani::fw
