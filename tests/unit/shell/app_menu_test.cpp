#include "shell/app_menu.h"

#include "support/http_server.h"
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

TEST_F(AppMenu, SwitchAppReadsTheSettingsAndOpensTheModePage) {
  struct Case {
    const char* name;
    const char* settings;
    bool mode_select_before;
    bool mode_select_after;
    Json origins_after;
  } cases[] = {
      {"no default origin", R"({"data":{"DefaultOrigin":"","Origins":[{"origin":"https://e"}]}})", false, true,
       Json::parse(R"([{"origin":"https://e"}])")},
      {"default origin missing", R"({"data":{"Origins":null}})", false, true, nullptr},
      {"a default origin, flag off", R"({"data":{"DefaultOrigin":"https://d.example","Origins":[]}})", false,
       false, Json::array()},
      {"a default origin, flag on", R"({"data":{"DefaultOrigin":"https://d.example"}})", true, true,
       Json::array()},
  };
  for (const auto& c : cases) {
    test::TestHttpServer gateway(test::ScriptedAnswer{.body = c.settings});
    auto core = start(gateway.url(""));
    core->upstream.set("https://before.example");
    core->origins.set(Json::array({"before"}));
    core->mode_select = c.mode_select_before;
    auto window = open_main();
    handle_menu_event(app(), {"switch-app"});
    EXPECT_EQ(core->mode_select, c.mode_select_after) << c.name;
    EXPECT_EQ(core->origins.get(), c.origins_after) << c.name;
    EXPECT_EQ(core->upstream.get(), "https://before.example") << c.name << ": upstream is not touched";
    EXPECT_EQ(window->calls(),
              (std::vector<std::string>{
                  "cookie trevani_token=" + test_token + "; domain=127.0.0.1; path=/; httponly; samesite=lax",
                  "navigate " + gateway.url("/local/mode")}))
        << c.name << ": no time stamp on the mode page";
    auto requests = gateway.requests();
    ASSERT_EQ(requests.size(), 1u) << c.name;
    EXPECT_EQ(requests[0].target, "/local/settings") << c.name;
    EXPECT_EQ(requests[0].header("x-trevani-token"), test_token) << c.name;
    window->emit(fw::WindowEventKind::destroyed);
  }
}

TEST_F(AppMenu, SwitchAppWithoutMainWindowStillReadsTheSettings) {
  test::TestHttpServer gateway(test::ScriptedAnswer{.body = R"({"data":{"Origins":["new"]}})"});
  auto core = start(gateway.url(""));
  handle_menu_event(app(), {"switch-app"});
  EXPECT_TRUE(core->mode_select);
  EXPECT_EQ(core->origins.get(), Json::array({"new"}));
  EXPECT_EQ(gateway.requests().size(), 1u);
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

// One row per entry of the menu bar, in order: submenu, kind, id (the
// predefined item's name for those), text, accelerator.
struct MenuRow {
  std::string submenu, kind, id, text, accelerator;
  bool operator==(const MenuRow&) const = default;
};

std::ostream& operator<<(std::ostream& out, const MenuRow& row) {
  return out << row.submenu << " | " << row.kind << " | " << row.id << " | " << row.text << " | "
             << row.accelerator;
}

std::string predefined_name(fw::PredefinedItem item) {
  switch (item) {
    case fw::PredefinedItem::quit: return "quit";
    case fw::PredefinedItem::undo: return "undo";
    case fw::PredefinedItem::redo: return "redo";
    case fw::PredefinedItem::cut: return "cut";
    case fw::PredefinedItem::copy: return "copy";
    case fw::PredefinedItem::paste: return "paste";
    case fw::PredefinedItem::select_all: return "select-all";
    case fw::PredefinedItem::minimize: return "minimize";
    case fw::PredefinedItem::maximize: return "maximize";
    case fw::PredefinedItem::close_window: return "close-window";
  }
  return "?";
}

std::vector<MenuRow> rows_of(const fw::MenuBar& menu) {
  std::vector<MenuRow> rows;
  for (const auto& submenu : menu.submenus)
    for (const auto& item : submenu.items) {
      switch (item.kind) {
        case fw::MenuItem::Kind::own:
          rows.push_back({submenu.text, "own", item.id, item.text, item.accelerator});
          break;
        case fw::MenuItem::Kind::separator:
          rows.push_back({submenu.text, "separator", item.id, item.text, item.accelerator});
          break;
        case fw::MenuItem::Kind::predefined:
          rows.push_back({submenu.text, "predefined", predefined_name(item.predefined), item.text,
                          item.accelerator});
          break;
      }
    }
  return rows;
}

TEST(AppMenuTable, EveryEntryInOrderWithItsKindIdTextAndAccelerator) {
  const std::vector<MenuRow> expected = {
      {"文件", "predefined", "quit", "退出", ""},
      {"编辑", "predefined", "undo", "撤销", ""},
      {"编辑", "predefined", "redo", "重做", ""},
      {"编辑", "separator", "", "", ""},
      {"编辑", "predefined", "cut", "剪切", ""},
      {"编辑", "predefined", "copy", "复制", ""},
      {"编辑", "predefined", "paste", "粘贴", ""},
      {"编辑", "separator", "", "", ""},
      {"编辑", "predefined", "select-all", "全选", ""},
      {"运行", "own", "switch-app", "应用管理", ""},
      {"运行", "own", "switch-framework", "框架管理", ""},
      {"运行", "own", "switch-skills", "技能插件", ""},
      {"运行", "own", "local-models", "本地模型", ""},
      {"运行", "own", "devtools", "开发者工具", "CmdOrCtrl+Alt+I"},
      {"查看", "own", "reload", "重新加载", "CmdOrCtrl+R"},
      {"查看", "separator", "", "", ""},
      {"查看", "own", "zoom-reset", "实际大小", "CmdOrCtrl+0"},
      {"查看", "own", "zoom-in", "放大", "CmdOrCtrl+Plus"},
      {"查看", "own", "zoom-out", "缩小", "CmdOrCtrl+Minus"},
      {"查看", "separator", "", "", ""},
      {"查看", "own", "fullscreen", "切换全屏", ""},
      {"窗口", "predefined", "minimize", "最小化", ""},
      {"窗口", "predefined", "maximize", "缩放", ""},
      {"窗口", "separator", "", "", ""},
      {"窗口", "predefined", "close-window", "关闭窗口", ""},
  };
  EXPECT_EQ(rows_of(build_app_menu()), expected);
}

}  // namespace
}  // namespace trevani::testing
