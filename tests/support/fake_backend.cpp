/*
 * Stands in for windows and the event loop in unit tests by writing down requests and replaying
 * scripted answers. Window operations pass through record, which either logs a line or fails on
 * demand, while posted tasks wait in a queue until drain, run_loop or serve_until runs them. Tests
 * play the toolkit's part through emit, load, click_menu and the like. The mutexes are not
 * recursive, so handlers and tasks are called with the lock released, leaving them free to call
 * back into the fake.
 */
#include "support/fake_backend.h"

#include <sstream>

namespace trevani::testing {

// A failing operation leaves no trace in the log, so calls lists only what succeeded.
Status FakeWindow::record(std::string call) {
  if (fail_operations) return fail(failure_text);
  std::lock_guard guard(lock_);
  calls_.push_back(std::move(call));
  return {};
}

Status FakeWindow::navigate(const net::Url& url) { return record("navigate " + url.href()); }
Status FakeWindow::eval(std::string script) { return record("eval " + script); }

// The attributes come in a fixed order so tests can compare whole strings. A cookie a=1 for domain
// d and path /, with http_only and lax, gives "cookie a=1; domain=d; path=/; httponly;
// samesite=lax".
Status FakeWindow::set_cookie(const fw::Cookie& c) {
  std::ostringstream text;
  text << "cookie " << c.name << "=" << c.value << "; domain=" << c.domain << "; path=" << c.path;
  if (c.http_only) text << "; httponly";
  if (c.secure) text << "; secure";
  if (c.same_site == fw::Cookie::SameSite::lax) text << "; samesite=lax";
  if (c.same_site == fw::Cookie::SameSite::strict) text << "; samesite=strict";
  if (c.same_site == fw::Cookie::SameSite::none) text << "; samesite=none";
  return record(text.str());
}

Status FakeWindow::set_title(std::string title) { return record("title " + title); }

Status FakeWindow::set_zoom(double factor) {
  std::ostringstream text;
  // Seventeen significant digits tell any two doubles apart, so 1.5 is logged as "zoom 1.5" but
  // 1.1 as "zoom 1.1000000000000001".
  text.precision(17);
  text << "zoom " << factor;
  return record(text.str());
}

Result<bool> FakeWindow::is_devtools_open() {
  if (!devtools_open) return fail("no answer");
  return *devtools_open;
}
Status FakeWindow::open_devtools() {
  // Only a known state is changed. If the test cleared the optional, it stays empty and the query
  // goes on failing; set_fullscreen follows the same rule.
  if (devtools_open) devtools_open = true;
  return record("devtools open");
}
Status FakeWindow::close_devtools() {
  if (devtools_open) devtools_open = false;
  return record("devtools close");
}
Result<bool> FakeWindow::is_fullscreen() {
  if (!fullscreen) return fail("no answer");
  return *fullscreen;
}
Status FakeWindow::set_fullscreen(bool on) {
  if (fullscreen) fullscreen = on;
  return record(std::string("fullscreen ") + (on ? "1" : "0"));
}
Status FakeWindow::unminimize() { return record("unminimize"); }
Status FakeWindow::show() { return record("show"); }
Status FakeWindow::set_focus() { return record("focus"); }
Status FakeWindow::close() { return record("close"); }

void FakeWindow::on_window_event(fw::WindowEventHandler handler) {
  std::lock_guard guard(lock_);
  listeners_.push_back(std::move(handler));
}

void FakeWindow::emit(fw::WindowEventKind kind) {
  // Works on a copy taken under the lock, so a listener may register another or call the window
  // without deadlock. One added during the round first hears the next event.
  std::vector<fw::WindowEventHandler> listeners;
  {
    std::lock_guard guard(lock_);
    listeners = listeners_;
  }
  for (auto& listener : listeners) listener(fw::WindowEvent{config_.label, kind});
}

void FakeWindow::load(const std::string& url, fw::PageLoadEvent event) {
  auto parsed = net::Url::parse(url);
  // A url that does not parse, or a window without a handler, makes this a silent no-op.
  if (parsed && config_.on_page_load) config_.on_page_load(*this, *parsed, event);
}

// Returns whether the navigation may go ahead: false for a url that does not parse, the handler's
// verdict if there is one, and true without a handler. Nothing is logged and no page is loaded.
bool FakeWindow::request_navigation(const std::string& url) {
  auto parsed = net::Url::parse(url);
  if (!parsed) return false;
  return config_.on_navigation ? config_.on_navigation(*parsed) : true;
}

void FakeWindow::change_title(const std::string& title) {
  if (config_.on_title) config_.on_title(*this, title);
}

std::vector<std::string> FakeWindow::calls() const {
  std::lock_guard guard(lock_);
  return calls_;
}

std::vector<std::string> FakeWindow::calls_starting(const std::string& prefix) const {
  std::vector<std::string> out;
  for (auto& call : calls())
    if (call.rfind(prefix, 0) == 0) out.push_back(call);
  return out;
}

void FakeWindow::clear_calls() {
  std::lock_guard guard(lock_);
  calls_.clear();
}

FakeBackend& FakeBackend::install() {
  auto fake = std::make_unique<FakeBackend>();
  // Taken before the move, since the pointer is empty afterwards. The object itself stays where it
  // is, and the reference lasts as long as the framework keeps this backend.
  auto& ref = *fake;
  fw::set_backend(std::move(fake));
  return ref;
}

// Never runs the task here, even on the main thread, so a test decides with drain when posted work
// happens.
Status FakeBackend::post(std::function<void()> task) {
  std::lock_guard guard(lock_);
  if (fail_posts) return fail("event loop closed");
  tasks_.push_back(std::move(task));
  return {};
}

// Does not block like a real loop: it runs the start callback, empties the queue once and returns.
// The termination callback is not called, and the result is 0 if nobody called exit.
int FakeBackend::run_loop(std::function<void()> on_started, std::function<void()>) {
  on_started();
  drain();
  std::lock_guard guard(lock_);
  return exit_code_.value_or(0);
}

void FakeBackend::exit(int code) {
  std::lock_guard guard(lock_);
  // The first code wins: exit(3) followed by exit(0) leaves 3.
  if (!exit_code_) exit_code_ = code;
}

// Runs posted tasks between checks, because done may depend on one of them, and yields so that
// other threads can post or finish. There is no timeout.
void FakeBackend::serve_until(const std::function<bool()>& done) {
  while (!done()) {
    drain();
    std::this_thread::yield();
  }
}

fw::DialogAnswer FakeBackend::show_message(const fw::MessageDialog& dialog) {
  std::lock_guard guard(lock_);
  dialogs_.push_back(dialog);
  // Without a scripted answer the dialog is accepted with its ok caption, or "OK" if it has none.
  std::string button = dialog.ok_label.value_or("OK");
  if (!dialog_answers_.empty()) {
    button = dialog_answers_.front();
    dialog_answers_.pop_front();
  }
  // With the ok label "更新", the scripted answer "更新" accepts, while "稍后" or "" (closed) does not.
  // The caption is not checked against the dialog's buttons.
  bool accepted = !button.empty() && button == dialog.ok_label.value_or("OK");
  return {button, accepted};
}

fw::FolderChoice FakeBackend::pick_folder(const fw::FolderDialog& dialog) {
  std::lock_guard guard(lock_);
  folder_dialogs_.push_back(dialog);
  // With no scripted folder left, the dialog counts as cancelled.
  if (folder_answers_.empty()) return std::nullopt;
  auto answer = folder_answers_.front();
  folder_answers_.pop_front();
  return answer;
}

Result<fw::WindowPtr> FakeBackend::build_window(const fw::WindowConfig& config) {
  if (fail_window_build) return fail("failed to create webview: fake refused");
  auto window = std::make_shared<FakeWindow>(config);
  std::lock_guard guard(lock_);
  // A second window with the same label replaces the first in the map; the older one lives on only
  // while someone else holds it.
  windows_[config.label] = window;
  return fw::WindowPtr(window);
}

Status FakeBackend::set_app_menu(const fw::MenuBar& menu,
                                 std::function<void(const fw::MenuEvent&)> handler) {
  // A refusal leaves the earlier menu and handler in place.
  if (fail_menu) return fail("menu refused");
  std::lock_guard guard(lock_);
  menu_ = menu;
  menu_handler_ = std::move(handler);
  return {};
}

Status FakeBackend::open_external(const std::string& url) {
  std::lock_guard guard(lock_);
  opened_.push_back(url);
  return {};
}

// Takes one task at a time and releases the lock before running it, since a task may call post or
// exit, which lock too. Tasks run in the order posted, and those added along the way are run
// before this returns.
void FakeBackend::drain() {
  while (true) {
    std::function<void()> task;
    {
      std::lock_guard guard(lock_);
      if (tasks_.empty()) return;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    task();
  }
}

std::shared_ptr<FakeWindow> FakeBackend::window(const std::string& label) const {
  std::lock_guard guard(lock_);
  auto found = windows_.find(label);
  return found == windows_.end() ? nullptr : found->second;
}

void FakeBackend::answer_dialogs(std::vector<std::string> buttons) {
  std::lock_guard guard(lock_);
  // Replaces any answers still waiting instead of adding to them.
  dialog_answers_.assign(buttons.begin(), buttons.end());
}

void FakeBackend::answer_folders(std::vector<fw::FolderChoice> folders) {
  std::lock_guard guard(lock_);
  folder_answers_.assign(folders.begin(), folders.end());
}

std::vector<fw::MessageDialog> FakeBackend::dialogs() const {
  std::lock_guard guard(lock_);
  return dialogs_;
}

std::vector<fw::FolderDialog> FakeBackend::folder_dialogs() const {
  std::lock_guard guard(lock_);
  return folder_dialogs_;
}

std::vector<std::string> FakeBackend::opened_urls() const {
  std::lock_guard guard(lock_);
  return opened_;
}

std::optional<fw::MenuBar> FakeBackend::menu() const {
  std::lock_guard guard(lock_);
  return menu_;
}

// Passes the id on without looking it up in the recorded menu, and does nothing when no handler
// was set.
void FakeBackend::click_menu(const std::string& id) {
  std::function<void(const fw::MenuEvent&)> handler;
  {
    std::lock_guard guard(lock_);
    handler = menu_handler_;
  }
  if (handler) handler(fw::MenuEvent{id});
}

// Empty until exit is called, which lets a test tell "never exited" from an exit with 0.
std::optional<int> FakeBackend::exit_code() const {
  std::lock_guard guard(lock_);
  return exit_code_;
}

fw::AppHandle make_fake_app(fw::AppContext context) {
  fw::Builder builder;
  auto app = builder.build(std::move(context));
  return app->handle();
}

}  // namespace trevani::testing
