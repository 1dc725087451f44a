#pragma once
// A seam of the test binary: every message box that is shown is described,
// one JSON line each, in a file a test reads.

namespace trevani::seams {

/// From now on, on the event-loop thread. The toolkit must exist.
void log_dialogs_to(const char* path);

}  // namespace trevani::seams
