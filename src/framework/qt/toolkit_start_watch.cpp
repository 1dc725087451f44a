/*
 * Replaces Qt's message handler for the lifetime of the watch and collects warnings, so that a
 * fatal message can be reported together with what led to it.
 */
#include "framework/qt/toolkit_start_watch.h"

#include <QString>
#include <cstdio>
#include <cstdlib>

#include "base/panic.h"

namespace trevani::fw::qt {

ToolkitStartWatch::ToolkitStartWatch(const std::function<void(const std::string&)>& failed) {
  failed_ = &failed;
  messages_.clear();
  previous_ = qInstallMessageHandler(on_message);
}

ToolkitStartWatch::~ToolkitStartWatch() {
  qInstallMessageHandler(previous_);
  failed_ = nullptr;
}

void ToolkitStartWatch::on_message(QtMsgType type, const QMessageLogContext& context,
                                   const QString& text) {
  if (type != QtFatalMsg) {
    // Debug and info texts are passed on but not collected: warning "a", then fatal "b", reports
    // "a", a line break and "b".
    if (type != QtDebugMsg && type != QtInfoMsg) messages_ += text.toStdString() + "\n";
    if (previous_) previous_(type, context, text);
    else std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
    return;
  }
  (*failed_)(messages_ + text.toStdString());
  std::_Exit(panic_exit_code);  // failed must not return; Qt would abort here
}

}  // namespace trevani::fw::qt
