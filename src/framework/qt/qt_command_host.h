#pragma once
// The facts the page commands read, from the live widgets and screens, and
// the file dialogs they open. Safe on any thread: the work is done on the
// event-loop thread.

#include <QPointer>
#include <vector>

#include "framework/commands/command_host.h"
#include "framework/qt/browser_window.h"

namespace trevani::fw::qt {

class QtCommandHost : public CommandHost {
 public:
  /// On the event-loop thread, for every window that is built.
  void track(BrowserWindow* window);

  std::optional<WindowFacts> window_facts(const std::string& label) override;
  std::vector<std::string> window_labels() override;
  std::vector<Monitor> monitors() override;
  std::optional<Monitor> primary_monitor() override;
  PhysicalPosition cursor_position() override;
  Status toggle_maximize(const std::string& label) override;
  std::vector<std::string> open_files(const FileDialog& dialog) override;
  std::optional<std::string> save_file(const FileDialog& dialog) override;
  Status reveal_in_file_browser(const std::string& path) override;

 private:
  /// On the event-loop thread; null when no live window has the label.
  BrowserWindow* find(const std::string& label) const;
  QWidget* owner(const std::optional<NativeHandle>& handle) const;

  std::vector<QPointer<BrowserWindow>> windows_;  // touched on the event-loop thread only
};

}  // namespace trevani::fw::qt
