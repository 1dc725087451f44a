#include "shell/app_menu.h"

#include "support/shell_fixture.h"

namespace trevani::testing {
namespace {

class AppMenu : public ShellFixture {};

TEST_F(AppMenu, TwentyZoomInsEndAtExactlyThree) {
  auto core = start("http://127.0.0.1:1");
  for (int i = 0; i < 20; ++i) handle_menu_event(app(), {"zoom-in"});
  EXPECT_EQ(core->zoom.get(), 3.0);
  handle_menu_event(app(), {"zoom-in"});
  EXPECT_EQ(core->zoom.get(), 3.0);
}

TEST_F(AppMenu, FiveZoomOutsStayJustAboveHalfAndTheSixthClamps) {
  auto core = start("http://127.0.0.1:1");
  for (int i = 0; i < 5; ++i) handle_menu_event(app(), {"zoom-out"});
  EXPECT_GT(core->zoom.get(), 0.5);
  EXPECT_LT(core->zoom.get(), 0.5 + 1e-9);
  handle_menu_event(app(), {"zoom-out"});
  EXPECT_EQ(core->zoom.get(), 0.5);
}

TEST_F(AppMenu, ZoomAppliesToTheMainWindowAndResetIsExact) {
  auto core = start("http://127.0.0.1:1");
  auto window = open_main();
  handle_menu_event(app(), {"zoom-in"});
  handle_menu_event(app(), {"zoom-reset"});
  EXPECT_EQ(core->zoom.get(), 1.0);
  EXPECT_EQ(window->calls_starting("zoom"), (std::vector<std::string>{"zoom 1.1000000000000001", "zoom 1"}));
}

TEST_F(AppMenu, DevtoolsAndFullscreenToggleAndOpenWhenUnknown) {
  start("http://127.0.0.1:1");
  auto window = open_main();
  handle_menu_event(app(), {"devtools"});
  handle_menu_event(app(), {"devtools"});
  window->devtools_open.reset();
  handle_menu_event(app(), {"devtools"});
  EXPECT_EQ(window->calls_starting("devtools"),
            (std::vector<std::string>{"devtools open", "devtools close", "devtools open"}));
  handle_menu_event(app(), {"fullscreen"});
  handle_menu_event(app(), {"fullscreen"});
  window->fullscreen.reset();
  handle_menu_event(app(), {"fullscreen"});
  EXPECT_EQ(window->calls_starting("fullscreen"),
            (std::vector<std::string>{"fullscreen 1", "fullscreen 0", "fullscreen 1"}));
}

TEST_F(AppMenu, PagesGoThroughTheGatewayWithTheCookie) {
  start("http://127.0.0.1:8787");
  auto window = open_main();
  handle_menu_event(app(), {"local-models"});
  handle_menu_event(app(), {"switch-skills"});
  handle_menu_event(app(), {"switch-framework"});
  handle_menu_event(app(), {"reload"});
  handle_menu_event(app(), {"quit"});  // a predefined item's id: nothing
  EXPECT_EQ(window->calls_starting("navigate"),
            (std::vector<std::string>{"navigate http://127.0.0.1:8787/local/models",
                                      "navigate http://127.0.0.1:8787/local/skills",
                                      "navigate http://127.0.0.1:8787/local/framework"}));
  EXPECT_EQ(window->calls_starting("cookie").size(), 3u);
  EXPECT_EQ(window->calls_starting("eval"), (std::vector<std::string>{"eval location.reload()"}));
}

TEST_F(AppMenu, SwitchAppWithAnUnreachableGatewayStillOpensTheModePage) {
  auto core = start("http://127.0.0.1:1");
  core->origins.set(Json::array({"kept"}));
  auto window = open_main();
  switch_app(app());
  EXPECT_EQ(window->calls_starting("navigate"),
            (std::vector<std::string>{"navigate http://127.0.0.1:1/local/mode"}));
  EXPECT_EQ(core->origins.get(), Json::array({"kept"}));
  EXPECT_FALSE(core->mode_select);
}

TEST_F(AppMenu, WithoutMainWindowOnlyTheStoredZoomChanges) {
  auto core = start("http://127.0.0.1:1");
  handle_menu_event(app(), {"zoom-in"});
  handle_menu_event(app(), {"reload"});
  EXPECT_NEAR(core->zoom.get(), 1.1, 1e-12);
}

TEST_F(AppMenu, MenuHasFiveSubmenusInOrder) {
  auto menu = build_app_menu();
  std::vector<std::string> names;
  for (auto& submenu : menu.submenus) names.push_back(submenu.text);
  EXPECT_EQ(names, (std::vector<std::string>{"文件", "编辑", "运行", "查看", "窗口"}));
  EXPECT_EQ(menu.submenus[3].items[3].accelerator, "CmdOrCtrl+Plus");
}

}  // namespace
}  // namespace trevani::testing
