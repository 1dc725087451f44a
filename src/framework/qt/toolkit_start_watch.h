#pragma once
// While the Qt application object is made: Qt's fatal error there (no
// display, no platform plug-in) goes to a failure callback, with the warnings
// before it, instead of aborting the process.

#include <QtGlobal>
#include <functional>
#include <string>

namespace trevani::fw::qt {

class ToolkitStartWatch {
 public:
  /// failed must not return; it gets the toolkit's messages as one text.
  explicit ToolkitStartWatch(const std::function<void(const std::string&)>& failed);
  ~ToolkitStartWatch();
  ToolkitStartWatch(const ToolkitStartWatch&) = delete;
  ToolkitStartWatch& operator=(const ToolkitStartWatch&) = delete;

 private:
  static void on_message(QtMsgType type, const QMessageLogContext& context, const QString& text);

  // Qt's message handler is a plain function: one watch at a time.
  static inline const std::function<void(const std::string&)>* failed_ = nullptr;
  static inline QtMessageHandler previous_ = nullptr;
  static inline std::string messages_;
};

}  // namespace trevani::fw::qt
