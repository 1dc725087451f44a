#pragma once
// A recording fake of the framework's backend for unit tests: windows,
// dialogs, menus and posted tasks are recorded, nothing is shown.
//
//   auto& fake = FakeBackend::install();   // becomes fw::backend()
//   fake.answer_dialogs({"更新"});          // scripted dialog answers
//   ... code under test ...
//   fake.drain();                          // runs posted main-thread tasks

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "framework/app.h"
#include "framework/backend.h"

namespace trevani::testing {

/// What one fake window was asked to do, in order.
class FakeWindow : public fw::Window {
 public:
  explicit FakeWindow(fw::WindowConfig config) : config_(std::move(config)) {}

  const std::string& label() const override { return config_.label; }
  Status navigate(const net::Url& url) override;
  Status eval(std::string script) override;
  Status set_cookie(const fw::Cookie& cookie) override;
  Status set_title(std::string title) override;
  Status set_zoom(double factor) override;
  Result<bool> is_devtools_open() override;
  Status open_devtools() override;
  Status close_devtools() override;
  Result<bool> is_fullscreen() override;
  Status set_fullscreen(bool on) override;
  Status unminimize() override;
  Status show() override;
  Status set_focus() override;
  Status close() override;
  std::optional<fw::NativeHandle> native_handle() override { return fw::NativeHandle{42}; }
  void on_window_event(fw::WindowEventHandler handler) override;

  /// Sends a window event to the listeners, as the toolkit would.
  void emit(fw::WindowEventKind kind);
  /// Runs the page-load handler / navigation handler / title handler.
  void load(const std::string& url, fw::PageLoadEvent event);
  bool request_navigation(const std::string& url);
  void change_title(const std::string& title);

  const fw::WindowConfig& config() const { return config_; }

  // The record. Entries of `calls` look like "navigate <href>", "eval <script>",
  // "cookie <name>=<value>; domain=..; path=..; httponly; samesite=lax",
  // "title <t>", "zoom <f>", "devtools open", "fullscreen 1", "unminimize",
  // "show", "focus", "close".
  std::vector<std::string> calls() const;
  std::vector<std::string> calls_starting(const std::string& prefix) const;
  void clear_calls();

  // Steering the queries.
  std::optional<bool> devtools_open = false;  // nothing: the query fails
  std::optional<bool> fullscreen = false;
  bool fail_operations = false;
  std::string failure_text = "window operation failed";  // what a failed operation says

 private:
  Status record(std::string call);
  fw::WindowConfig config_;
  mutable std::mutex lock_;  // guards calls_ and listeners_
  std::vector<std::string> calls_;
  std::vector<fw::WindowEventHandler> listeners_;
};

class FakeBackend : public fw::Backend {
 public:
  /// Installs a fresh fake as the framework's backend and returns it.
  static FakeBackend& install();

  bool on_main_thread() const override { return std::this_thread::get_id() == main_thread_; }
  Status post(std::function<void()> task) override;
  int run_loop(std::function<void()> on_started, std::function<void()> on_termination) override;
  void exit(int code) override;
  void serve_until(const std::function<bool()>& done) override;
  fw::DialogAnswer show_message(const fw::MessageDialog& dialog) override;
  fw::FolderChoice pick_folder(const fw::FolderDialog& dialog) override;
  void take_context(const fw::AppContext&) override {}
  Result<fw::WindowPtr> build_window(const fw::WindowConfig& config) override;
  Status set_app_menu(const fw::MenuBar& menu,
                      std::function<void(const fw::MenuEvent&)> handler) override;
  Status open_external(const std::string& url) override;
  Result<bool> claim_single_instance(
      const std::string&, std::function<void(std::vector<std::string>, std::string)>) override {
    return true;
  }
  void release_single_instance() override {}

  /// Runs posted tasks (and those they post) until none are left.
  void drain();
  std::shared_ptr<FakeWindow> window(const std::string& label) const;

  // Dialog scripting: answers by caption ("" = closed); folder answers.
  void answer_dialogs(std::vector<std::string> buttons);
  void answer_folders(std::vector<fw::FolderChoice> folders);
  std::vector<fw::MessageDialog> dialogs() const;
  std::vector<fw::FolderDialog> folder_dialogs() const;

  std::vector<std::string> opened_urls() const;
  std::optional<fw::MenuBar> menu() const;
  void click_menu(const std::string& id);
  std::optional<int> exit_code() const;

  bool fail_window_build = false;
  bool fail_menu = false;
  bool fail_posts = false;

 private:
  std::thread::id main_thread_ = std::this_thread::get_id();
  mutable std::mutex lock_;  // guards everything below
  std::deque<std::function<void()>> tasks_;
  std::map<std::string, std::shared_ptr<FakeWindow>> windows_;
  std::deque<std::string> dialog_answers_;
  std::deque<fw::FolderChoice> folder_answers_;
  std::vector<fw::MessageDialog> dialogs_;
  std::vector<fw::FolderDialog> folder_dialogs_;
  std::vector<std::string> opened_;
  std::optional<fw::MenuBar> menu_;
  std::function<void(const fw::MenuEvent&)> menu_handler_;
  std::optional<int> exit_code_;
};

/// A built application over the fake, for handing an AppHandle to code under test.
fw::AppHandle make_fake_app(fw::AppContext context = {});

}  // namespace trevani::testing
