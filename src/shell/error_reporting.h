#pragma once
// Fatal start-up errors and panics reach the user one way: a boot-log line
// and, for the first report of the process only, a native error dialog.

#include <string>
#include <string_view>

#include "base/panic.h"
#include "base/result.h"

namespace trevani {

/// Logs the message; the first call of the process also shows the error
/// dialog and blocks until it is closed. Any thread.
void report_error(std::string_view message);

/// The process's panic hook: reports "程序异常：{}" and then calls previous.
void report_panic(const PanicInfo& info, const PanicHook& previous);

/// Installs report_panic in place of the current hook.
void install_panic_reporting();

/// The display text of a framework error.
std::string error_text(Error error);

}  // namespace trevani
