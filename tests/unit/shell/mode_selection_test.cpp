#include "shell/mode_selection.h"

#include "support/http_server.h"
#include "support/shell_fixture.h"

namespace trevani::testing {
namespace {

using test::ScriptedAnswer;
using test::SeenRequest;
using test::TestHttpServer;

ScriptedAnswer json_answer(std::string body, int status = 200) {
  return ScriptedAnswer{.status = status, .body = std::move(body)};
}

class ModeSelection : public ShellFixture {
 protected:
  // A gateway that answers the mode request with mode and the settings with settings.
  void serve(ScriptedAnswer mode, ScriptedAnswer settings = json_answer(R"({"data":{"DefaultOrigin":"https://d.example"}})")) {
    gateway_.emplace([mode, settings](const SeenRequest& request) {
      return request.target == "/local/mode" ? mode : settings;
    });
    core_ = start(gateway_->url(""));
    core_->upstream.set("https://before");
    core_->origins.set(Json::array({"before"}));
    core_->mode_select = true;
  }

  std::optional<TestHttpServer> gateway_;
  std::shared_ptr<Core> core_;
};

TEST_F(ModeSelection, SelectionObjectTakesTheLastValueAndSortsMembers) {
  EXPECT_EQ(compact_json(selection_object("app=a&app=b")), R"({"app":"b"})");
  EXPECT_EQ(compact_json(selection_object("b=2&a=1")), R"({"a":"1","b":"2"})");
  EXPECT_EQ(compact_json(selection_object("")), "{}");
  EXPECT_EQ(compact_json(selection_object("x&name=a+b%21")), R"({"name":"a b!","x":""})");
}

TEST_F(ModeSelection, NavigateAnswerOpensTheTargetThroughTheGateway) {
  serve(json_answer(R"({"code":200,"data":{"navigate":"https://chat.example/c?app=a"}})"));
  auto window = open_main();
  select_app(app(), "app=a");
  EXPECT_FALSE(core_->mode_select);
  EXPECT_EQ(core_->upstream.get(), "https://chat.example");
  EXPECT_EQ(core_->origins.get(), Json::array({"before"}));
  auto navigations = window->calls_starting("navigate");
  ASSERT_EQ(navigations.size(), 1u);
  EXPECT_EQ(navigations[0].rfind("navigate " + gateway_->url("/c?app=a&__trevani="), 0), 0u) << navigations[0];
}

TEST_F(ModeSelection, OriginsAnswerStoresThemAndRendersThem) {
  serve(json_answer(R"({"code":200,"data":{"origins":[{"origin":"https://e"}]}})"),
        json_answer(R"({"data":{"DefaultOrigin":""}})"));
  auto window = open_main();
  select_app(app(), "");
  EXPECT_EQ(core_->origins.get(), Json::parse(R"([{"origin":"https://e"}])"));
  EXPECT_TRUE(core_->mode_select);
  EXPECT_EQ(core_->upstream.get(), "");
  EXPECT_EQ(window->calls_starting("eval"),
            (std::vector<std::string>{
                R"(eval window.renderEnterpriseOrigins && window.renderEnterpriseOrigins([{"origin":"https://e"}]))"}));
}

TEST_F(ModeSelection, OriginsAnswerWithFailedSettingsKeepsTheRest) {
  serve(json_answer(R"({"code":200,"data":{"origins":null}})"), json_answer("nope", 500));
  auto window = open_main();
  select_app(app(), "");
  EXPECT_EQ(core_->origins.get(), Json(nullptr));
  EXPECT_TRUE(core_->mode_select);
  EXPECT_EQ(core_->upstream.get(), "https://before");
  EXPECT_EQ(window->calls_starting("eval").at(0),
            "eval window.renderEnterpriseOrigins && window.renderEnterpriseOrigins(null)");
}

TEST_F(ModeSelection, FailuresReachThePageHook) {
  struct Case {
    ScriptedAnswer answer;
    std::string shown;  // a prefix of what reaches the page
  } cases[] = {
      {json_answer(R"({"code":500,"remark":"没有权限"})", 500), R"("没有权限")"},
      {json_answer(R"({"code":200.0,"data":{"navigate":"https://x"}})"), R"("保存失败")"},
      {json_answer(R"({"code":"200","data":{"navigate":"https://x"}})"), R"("保存失败")"},
      {json_answer(R"(["code",200])"), R"("保存失败")"},
      {json_answer("<html>oops</html>", 500), R"("Failed to read JSON: )"},
  };
  for (auto& c : cases) {
    serve(c.answer);
    auto window = open_main();
    select_app(app(), "app=a");
    auto evals = window->calls_starting("eval");
    ASSERT_EQ(evals.size(), 1u);
    EXPECT_NE(evals[0].find("window.trevaniEnterFailed(" + c.shown), std::string::npos) << evals[0];
    EXPECT_TRUE(core_->mode_select);
    EXPECT_EQ(core_->upstream.get(), "https://before");
    window->emit(fw::WindowEventKind::destroyed);
  }
}

TEST_F(ModeSelection, EmptyNavigateStillEnters) {
  serve(json_answer(R"({"code":200,"data":{"navigate":""}})"));
  auto window = open_main();
  select_app(app(), "");
  EXPECT_FALSE(core_->mode_select);
  EXPECT_EQ(core_->upstream.get(), "");
  EXPECT_EQ(window->calls_starting("navigate").size(), 1u);  // the gateway's own root, stamped
}

TEST_F(ModeSelection, WithoutMainWindowAParsedAnswerChangesNothing) {
  serve(json_answer(R"({"code":200,"data":{"navigate":"https://chat.example/"}})"));
  select_app(app(), "app=a");
  EXPECT_TRUE(core_->mode_select);
  EXPECT_EQ(core_->upstream.get(), "https://before");
}

TEST_F(ModeSelection, FailureTextIsEscapedIntoTheScript) {
  serve(json_answer("x"));
  auto window = open_main();
  report_enter_failed(*window, "a\"b\\c\nd</script>");
  EXPECT_EQ(window->calls().back(),
            "eval if (window.trevaniEnterFailed) window.trevaniEnterFailed(\"a\\\"b\\\\c\\nd</script>\"); else { "
            "var el = document.getElementById('err'); if (el) el.textContent = \"a\\\"b\\\\c\\nd</script>\"; }");
}

TEST_F(ModeSelection, PickedFolderIsPostedAndCancelSendsEmpty) {
  serve(json_answer("{}"));
  open_main();
  fake().answer_folders({std::string("/home/u/项目"), std::nullopt, std::string("/tmp/bad\xff")});
  pick_workspace(app(), "req\"1\n");
  pick_workspace(app(), "req-2");
  pick_workspace(app(), "req-3");
  auto requests = gateway_->requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].target, "/local/workspace/picked");
  EXPECT_EQ(requests[0].body, R"({"id":"req\"1\n","path":"/home/u/项目"})");
  EXPECT_EQ(requests[1].body, R"({"id":"req-2","path":""})");
  EXPECT_EQ(requests[2].body, "{\"id\":\"req-3\",\"path\":\"/tmp/bad\xEF\xBF\xBD\"}");
  auto dialogs = fake().folder_dialogs();
  EXPECT_EQ(dialogs.at(0).title, "选择工作目录");
  EXPECT_TRUE(dialogs.at(0).owner.has_value());
}

TEST_F(ModeSelection, SelectionObjectReplacesBadUtf8) {
  EXPECT_EQ(compact_json(selection_object("app=%FF&%E4%B8%AD=1&=v&&k=")),
            "{\"\":\"v\",\"app\":\"\xEF\xBF\xBD\",\"k\":\"\",\"中\":\"1\"}");
}

TEST_F(ModeSelection, WritesWhatItDoesToStandardError) {
  serve(json_answer(R"({"code":200,"data":{"navigate":"https://chat.example/c"}})"));
  open_main();
  ::testing::internal::CaptureStderr();
  select_app(app(), "app=a%2Bb&x");
  std::string written = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(written, "trevani: 选择应用 app=a%2Bb&x\ntrevani: 进入 https://chat.example/c\n");
  EXPECT_EQ(gateway_->requests().at(0).body, R"({"app":"a+b","x":""})");
}

TEST_F(ModeSelection, FailureLinesKeepTheirNulBytes) {
  serve(json_answer(R"({"code":500,"remark":"bad\u0000tail"})"));
  open_main();
  ::testing::internal::CaptureStderr();
  select_app(app(), "app=a%00b");
  std::string written = ::testing::internal::GetCapturedStderr();
  using namespace std::string_literals;
  EXPECT_EQ(written, "trevani: 选择应用 app=a%00b\ntrevani: 选择应用失败 bad\0tail\n"s);
}

TEST_F(ModeSelection, AnswerWithNeitherChangesNothing) {
  for (const char* body : {R"({"code":200,"data":{}})", R"({"code":200})", R"({"code":200,"data":"x"})",
                           R"({"code":200,"data":{"navigate":5}})", R"({"code":200,"data":[1]})"}) {
    serve(json_answer(body));
    auto window = open_main();
    select_app(app(), "app=a");
    EXPECT_EQ(window->calls(), std::vector<std::string>{}) << body;
    EXPECT_TRUE(core_->mode_select) << body;
    EXPECT_EQ(core_->upstream.get(), "https://before") << body;
    EXPECT_EQ(core_->origins.get(), Json::array({"before"})) << body;
    window->emit(fw::WindowEventKind::destroyed);
  }
}

TEST_F(ModeSelection, OriginsAnswerWithADefaultOriginLeavesModeSelection) {
  serve(json_answer(R"({"code":200,"data":{"origins":["new"]}})"),
        json_answer(R"({"data":{"DefaultOrigin":"https://d.example:8443/x","Origins":["settings"]}})"));
  auto window = open_main();
  select_app(app(), "");
  EXPECT_FALSE(core_->mode_select);
  EXPECT_EQ(core_->upstream.get(), "https://d.example:8443");
  EXPECT_EQ(core_->origins.get(), Json::array({"new"}));  // the settings' own list is dropped
  EXPECT_EQ(window->calls_starting("eval"),
            (std::vector<std::string>{
                R"(eval window.renderEnterpriseOrigins && window.renderEnterpriseOrigins(["new"]))"}));
  EXPECT_TRUE(window->calls_starting("navigate").empty());
}

TEST_F(ModeSelection, MoreFailureShapesReachThePageHook) {
  std::string nested(100000, '[');
  struct Case {
    ScriptedAnswer answer;
    std::string shown;
  } cases[] = {
      {json_answer(R"({"remark":"无代码"})"), R"("无代码")"},
      {json_answer(R"({"code":null,"remark":5})"), R"("保存失败")"},
      {json_answer(R"({"code":2e2,"data":{"navigate":"https://x"}})"), R"("保存失败")"},
      {json_answer(R"("just text")"), R"("保存失败")"},
      {json_answer(nested), R"("Failed to read JSON: nesting deeper than 512")"},
      {json_answer(""), R"("Failed to read JSON: )"},
  };
  for (auto& c : cases) {
    serve(c.answer);
    auto window = open_main();
    select_app(app(), "app=a");
    auto evals = window->calls_starting("eval");
    ASSERT_EQ(evals.size(), 1u);
    EXPECT_NE(evals[0].find("window.trevaniEnterFailed(" + c.shown), std::string::npos) << evals[0];
    EXPECT_TRUE(window->calls_starting("navigate").empty());
    EXPECT_TRUE(core_->mode_select);
    EXPECT_EQ(core_->upstream.get(), "https://before");
    EXPECT_EQ(core_->origins.get(), Json::array({"before"}));
    window->emit(fw::WindowEventKind::destroyed);
  }
}

TEST_F(ModeSelection, TransportFailuresReachThePageHook) {
  std::string huge = R"({"code":500,"remark":")" + std::string(65u << 20, 'x') + "\"}";
  for (auto answer : {ScriptedAnswer{.raw = ""}, ScriptedAnswer{.body = huge}}) {
    serve(answer);
    auto window = open_main();
    select_app(app(), "app=a");
    auto evals = window->calls_starting("eval");
    ASSERT_EQ(evals.size(), 1u);
    EXPECT_NE(evals[0].find("window.trevaniEnterFailed(\""), std::string::npos);
    EXPECT_EQ(evals[0].find("Failed to read JSON"), std::string::npos) << evals[0].substr(0, 200);
    EXPECT_EQ(evals[0].find("xxxx"), std::string::npos) << evals[0].substr(0, 200);
    EXPECT_LT(evals[0].size(), 1000u);
    EXPECT_TRUE(core_->mode_select);
    EXPECT_EQ(core_->upstream.get(), "https://before");
    window->emit(fw::WindowEventKind::destroyed);
  }
}

TEST_F(ModeSelection, WithoutMainWindowAFailureIsOnlyWritten) {
  serve(ScriptedAnswer{.raw = ""});
  ::testing::internal::CaptureStderr();
  select_app(app(), "app=a");
  std::string written = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(written.rfind("trevani: 选择应用 app=a\ntrevani: 选择应用失败 ", 0), 0u) << written;
  EXPECT_TRUE(core_->mode_select);
  EXPECT_EQ(fake().window(main_window_label), nullptr);
}

TEST_F(ModeSelection, PickerWithoutMainWindowHasNoOwnerAndStillPosts) {
  serve(json_answer("{}"));
  fake().answer_folders({std::string("/srv/work")});
  pick_workspace(app(), "lone");
  ASSERT_EQ(gateway_->requests().size(), 1u);
  EXPECT_EQ(gateway_->requests()[0].body, R"({"id":"lone","path":"/srv/work"})");
  EXPECT_EQ(gateway_->requests()[0].header("x-trevani-token"), test_token);
  EXPECT_EQ(gateway_->requests()[0].header("content-type"), "application/json");
  auto dialogs = fake().folder_dialogs();
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_FALSE(dialogs[0].owner.has_value());
}

}  // namespace
}  // namespace trevani::testing
