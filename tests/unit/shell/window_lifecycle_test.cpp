/*
 * Checks what a second start of the application does to the windows already open, and when the end
 * of the main window ends the process. The tests call the handlers directly with the fixture's
 * app, then read the window calls and the exit code that the fake backend recorded.
 */
#include "shell/window_lifecycle.h"

#include "support/shell_fixture.h"

namespace trevani::testing {
namespace {

class WindowLifecycle : public ShellFixture {};

TEST_F(WindowLifecycle, SecondStartRaisesTheMainWindowAndIgnoresItsArguments) {
  start("http://127.0.0.1:1");
  ASSERT_TRUE(app().build_window(base_window_config(boot_window_label)));
  auto main = open_main();
  // The file, the flag and the folder leave no trace in the calls. The boot window is open as
  // well, but the main window takes precedence.
  raise_existing_window(app(), {"/tmp/some file", "--flag"}, "/tmp");
  EXPECT_EQ(main->calls(), (std::vector<std::string>{"unminimize", "show", "focus"}));
  EXPECT_TRUE(fake().window(boot_window_label)->calls().empty());
}

TEST_F(WindowLifecycle, SecondStartDuringStartUpRaisesTheBootWindow) {
  start("http://127.0.0.1:1");
  ASSERT_TRUE(app().build_window(base_window_config(boot_window_label)));
  raise_existing_window(app(), {}, "/");
  EXPECT_EQ(fake().window(boot_window_label)->calls(),
            (std::vector<std::string>{"unminimize", "show", "focus"}));
}

TEST_F(WindowLifecycle, SecondStartWithoutWindowsDoesNothing) {
  start("http://127.0.0.1:1");
  raise_existing_window(app(), {}, "/");
  EXPECT_FALSE(fake().exit_code());
}

TEST_F(WindowLifecycle, OnlyDestructionDuringModeSelectionExits) {
  auto core = start("http://127.0.0.1:1");
  using Kind = fw::WindowEventKind;
  for (auto kind : {Kind::close_requested, Kind::resized, Kind::moved, Kind::focused, Kind::unfocused}) {
    // The flag is set for each kind, so only the kind of event can hold the exit back.
    core->mode_select = true;
    exit_when_main_destroyed(app(), fw::WindowEvent{main_window_label, kind});
  }
  // Runs what is still queued, so that an exit waiting in the event loop would show in the check.
  fake().drain();
  EXPECT_FALSE(fake().exit_code());
  core->mode_select = false;
  exit_when_main_destroyed(app(), fw::WindowEvent{main_window_label, Kind::destroyed});
  fake().drain();
  EXPECT_FALSE(fake().exit_code()) << "an app was chosen: the listener leaves the exit alone";
  core->mode_select = true;
  exit_when_main_destroyed(app(), fw::WindowEvent{main_window_label, Kind::destroyed});
  fake().drain();
  EXPECT_EQ(fake().exit_code(), 0);
}

}  // namespace
}  // namespace trevani::testing
