/*
 * Sends command requests through CommandDispatcher and checks both the answer and the effect
 * recorded by a fake backend and a fake command host. run returns its answer directly, while
 * dispatch and dispatch_encoded hand it to a reply callback that may run on another thread. The
 * tests fix the order of work: the authority decides first, then the arguments are read, then the
 * handler runs, and a refusal leaves no trace in the fakes. The Dispatcher fixture has two windows
 * and the application's own authority, which refuses setup what it grants main.
 */
#include "framework/commands/dispatcher.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "config/capability.h"
#include "framework/acl/resolved_authority.h"
#include "framework/commands/command_table.h"
#include "support/fake_backend.h"
#include "support/wait.h"
#include "unit/framework/commands/fake_command_host.h"
#include "unit/framework/updater/updater_fixtures.h"

namespace trevani::fw {
namespace {

using testing::FakeBackend;

class Dispatcher : public ::testing::Test {
 protected:
  void SetUp() override {
    // The fake has to be in place before the application is made and builds its windows.
    fake_ = &FakeBackend::install();
    AppContext context;
    context.settings.identifier = "com.calderwyn.agent";
    context.package.name = "澄屿";
    context.package.version = *Semver::parse("2.0.0");
    // The application's real grants are used, not a table made for the test, so a change to the
    // capability shows up in this file.
    context.authority = config::make_main_window_authority();
    app_.emplace(testing::make_fake_app(std::move(context)));
    for (const char* label : {"main", "setup"}) {
      WindowConfig config;
      config.label = label;
      // A fatal failure in SetUp makes the test framework skip the test body, so no test runs with
      // a window missing.
      ASSERT_TRUE(app_->build_window(config));
    }
    host_ = std::make_shared<testing::FakeCommandHost>();
    dispatcher_.emplace(*app_, host_);
  }

  // By default a local request from the main window. The origin follows from local, which keeps
  // the two consistent; a test that needs another origin has to put it in the arguments or build
  // its own request.
  Result<Json> call(std::string key, Json args = Json::object(), std::string window = "main",
                    bool local = true) {
    CommandRequest request;
    request.key = std::move(key);
    request.window_label = std::move(window);
    request.local = local;
    request.origin = local ? "trevani://app.invalid" : "http://127.0.0.1:8787";
    request.args = std::move(args);
    return dispatcher_->run(request);
  }

  // Borrowed from install() and not owned here. The optionals below stay empty until SetUp fills
  // them. Members are destroyed in reverse order, so the dispatcher goes first and the application
  // after it.
  FakeBackend* fake_ = nullptr;
  std::optional<AppHandle> app_;
  std::shared_ptr<testing::FakeCommandHost> host_;
  std::optional<CommandDispatcher> dispatcher_;
};

TEST_F(Dispatcher, ImplementsOnlyGrantedCommandsAndAnswersTheRestAsNotSupported) {
  auto table = config::main_window_table();
  ASSERT_TRUE(table);
  // One direction: a handler whose command is not granted to the main window could not be reached
  // from it, so it counts as an error here.
  for (const auto& [key, _] : command_table()) EXPECT_EQ(table->allowed.count(key), 1u) << key;
  std::vector<std::string> without_handler;
  // The other direction: a granted command without a handler must answer with a plain error. Such
  // commands are collected so that their number and their plug-ins can be checked below.
  for (const auto& [key, _] : table->allowed) {
    if (command_table().count(key)) continue;
    without_handler.push_back(key);
    EXPECT_EQ(call(key).error(), "command " + key + " is not supported by this framework");
  }
  // Images, menus and tray icons: the facilities of which this framework has no objects.
  EXPECT_EQ(without_handler.size(), 5u + 22u + 12u);
  // The total above is 39. Granting another command without a handler changes it, and a command
  // outside these three plug-ins fails here.
  for (const auto& key : without_handler)
    EXPECT_TRUE(key.starts_with("plugin:image|") || key.starts_with("plugin:menu|") ||
                key.starts_with("plugin:tray|"))
        << key;
}

// Grants whatever is asked.
class GrantAll : public Authority {
 public:
  Status check(const CommandRequest&) const override { return {}; }
};

TEST(DispatcherGrants, AnyGrantedKeyWithoutAHandlerIsNotSupported) {
  testing::FakeBackend::install();
  AppContext context;
  // With an authority that agrees to everything, the absent handler is the one thing left to
  // report. No window is built in this test, so the answer must come before the window main is
  // looked up.
  context.authority = std::make_shared<GrantAll>();
  auto app = testing::make_fake_app(std::move(context));
  CommandDispatcher dispatcher(app, std::make_shared<testing::FakeCommandHost>());
  for (const char* key : {"plugin:menu|set_badge", "plugin:image|new", "plugin:clipboard|read"}) {
    CommandRequest request;
    request.key = key;
    request.window_label = "main";
    request.local = true;
    request.args = Json::object();
    EXPECT_EQ(dispatcher.run(request).error(),
              std::string("command ") + key + " is not supported by this framework");
  }
}

TEST_F(Dispatcher, RefusalsRunNothing) {
  struct Case {
    const char* key;
    const char* window;
    bool local;
    const char* error;
  };
  const Case cases[] = {
      {"plugin:window|show", "setup", true,
       "command plugin:window|show not allowed in window \"setup\""},
      {"plugin:window|show", "main", false,
       "command plugin:window|show not allowed for the remote page http://127.0.0.1:8787"},
      {"plugin:window|minimize", "main", true,
       "command plugin:window|minimize not allowed: no capability grants it"},
      {"plugin:window|set_title", "main", true,
       "command plugin:window|set_title not allowed: no capability grants it"},
      {"plugin:app|exit", "main", true,
       "command plugin:app|exit not allowed: no capability grants it"},
      {"plugin:opener|open_path", "main", true,
       "command plugin:opener|open_path not allowed: no capability grants it"},
      {"plugin:dialog|message", "setup", true,
       "command plugin:dialog|message not allowed in window \"setup\""},
      {"plugin:nothing|here", "main", true,
       "command plugin:nothing|here not allowed: unknown command"},
  };
  for (const auto& c : cases) {
    // The arguments are a well-formed object in each case, so the refusal can come from the
    // authority alone.
    auto answer = call(c.key, {{"message", "hi"}}, c.window, c.local);
    ASSERT_FALSE(answer) << c.key;
    EXPECT_EQ(answer.error(), c.error);
  }
  // An error message alone would not prove that nothing happened; the recorded calls of both
  // windows and the dialogs do.
  for (const char* label : {"main", "setup"})
    EXPECT_TRUE(fake_->window(label)->calls().empty()) << label;
  EXPECT_TRUE(fake_->dialogs().empty());
}

TEST_F(Dispatcher, MalformedArgumentsAndForgedIdentitiesAreRefused) {
  struct Case {
    Json args;
    const char* error;
  };
  // The caller is permitted in all of these, so the request gets as far as its arguments. A label
  // of the wrong type, such as 7, is treated like the label of another window and not ignored.
  const Case cases[] = {
      {Json::array({1, 2}), "arguments of plugin:window|show must be a JSON object"},
      {Json("show"), "arguments of plugin:window|show must be a JSON object"},
      {Json(nullptr), "arguments of plugin:window|show must be a JSON object"},
      {{{"label", "setup"}},
       "argument `label` names another window than the calling one (\"main\")"},
      {{{"windowLabel", "setup"}},
       "argument `windowLabel` names another window than the calling one (\"main\")"},
      {{{"label", 7}}, "argument `label` names another window than the calling one (\"main\")"},
      {{{"origin", "trevani://evil"}},
       "argument `origin` names another origin than the calling page's"},
  };
  for (const auto& c : cases) {
    auto answer = call("plugin:window|show", c.args);
    ASSERT_FALSE(answer) << c.args;
    EXPECT_EQ(answer.error(), c.error);
  }
  EXPECT_TRUE(fake_->window("main")->calls().empty());
  // Naming the caller's own window and origin is no forgery.
  EXPECT_TRUE(call("plugin:window|show", {{"label", "main"}, {"origin", "trevani://app.invalid"}}));
}

TEST_F(Dispatcher, WindowCommandsActOnTheCallingWindow) {
  // The commands carry no label; the window comes from the request itself. The fake records
  // set_focus as focus, hence the different word in the expected list.
  for (const char* command : {"show", "set_focus", "unminimize", "close"})
    EXPECT_TRUE(call(std::string("plugin:window|") + command)) << command;
  EXPECT_EQ(fake_->window("main")->calls(),
            (std::vector<std::string>{"show", "focus", "unminimize", "close"}));
  EXPECT_TRUE(fake_->window("setup")->calls().empty());

  // The getters read these facts from the host at the time of the call, so setting them here is
  // enough.
  host_->facts.title = "澄屿";
  host_->facts.maximized = true;
  host_->facts.inner_size = {1320, 880};
  host_->facts.theme = Theme::dark;
  EXPECT_EQ(*call("plugin:window|title"), "澄屿");
  EXPECT_EQ(*call("plugin:window|is_maximized"), true);
  EXPECT_EQ(*call("plugin:window|is_minimized"), false);
  EXPECT_EQ(compact_json(*call("plugin:window|inner_size")), R"({"height":880,"width":1320})");
  EXPECT_EQ(*call("plugin:window|theme"), "dark");
  // The list covers every window of the application, not just the one that asks.
  EXPECT_EQ(*call("plugin:window|get_all_windows"), Json({"main", "setup"}));
  EXPECT_EQ(compact_json(*call("plugin:window|cursor_position")), R"({"x":12,"y":34})");
  // A point outside all monitors is a successful null, while a coordinate that is not a number is
  // an error.
  EXPECT_EQ((*call("plugin:window|monitor_from_point", {{"x", 2000}, {"y", 10}}))["name"], "right");
  EXPECT_EQ(*call("plugin:window|monitor_from_point", {{"x", -5}, {"y", 10}}), Json(nullptr));
  EXPECT_EQ(call("plugin:window|monitor_from_point", {{"x", "far"}, {"y", 1}}).error(),
            "argument `x` must be a whole number from -2147483648 to 2147483647");
  EXPECT_EQ(call("plugin:window|available_monitors")->size(), 2u);
  EXPECT_TRUE(call("plugin:window|internal_toggle_maximize"));
  EXPECT_EQ(host_->toggled, std::vector<std::string>{"main"});
  // Dereferencing the result shows that null is a proper answer here and not a failure.
  EXPECT_EQ(*call("plugin:window|activity_name"), Json(nullptr));

  host_->labels = {"setup"};  // the main window has gone meanwhile
  // The backend still has its window, but the host no longer lists the label, and that list
  // decides. The error replaces any stale title in the facts.
  EXPECT_EQ(call("plugin:window|title").error(), "window \"main\" no longer exists");
}

TEST_F(Dispatcher, WebviewCommands) {
  host_->facts.webview_size = {1320, 850};
  EXPECT_EQ(compact_json(*call("plugin:webview|webview_size")), R"({"height":850,"width":1320})");
  EXPECT_EQ(compact_json(*call("plugin:webview|get_all_webviews")),
            R"([{"label":"main","window_label":"main"},{"label":"setup","window_label":"setup"}])");
  // The same command twice: the first call opens the tools and the second closes them, so the
  // state has to survive between calls.
  EXPECT_TRUE(call("plugin:webview|internal_toggle_devtools"));
  EXPECT_TRUE(call("plugin:webview|internal_toggle_devtools"));
  EXPECT_EQ(fake_->window("main")->calls(),
            (std::vector<std::string>{"devtools open", "devtools close"}));
}

TEST_F(Dispatcher, DialogMessageIsOwnedByTheCallingWindow) {
  // No title is passed, so the dialog takes the package name from the context.
  auto answer = call("plugin:dialog|message", {{"message", "你好"}, {"kind", "warning"}});
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(compact_json(*answer), R"({"accepted":true,"button":"OK"})");
  auto dialogs = fake_->dialogs();
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].title, "澄屿");
  EXPECT_EQ(dialogs[0].text, "你好");
  EXPECT_EQ(dialogs[0].level, MessageLevel::warning);
  ASSERT_TRUE(dialogs[0].owner);
  EXPECT_EQ(dialogs[0].owner->value, 42u);

  // Absent, wrongly typed and out of the permitted set are three separate errors, each naming the
  // argument.
  EXPECT_EQ(call("plugin:dialog|message").error(), "missing argument `message`");
  EXPECT_EQ(call("plugin:dialog|message", {{"message", 5}}).error(),
            "argument `message` must be a string");
  EXPECT_EQ(call("plugin:dialog|message", {{"message", "x"}, {"kind", "loud"}}).error(),
            "argument `kind` must be \"info\", \"warning\" or \"error\"");
}

TEST_F(Dispatcher, DialogOpenAndSave) {
  // Sets the folder that the backend will report. directory selects the folder dialog, while the
  // calls after it go through the host's file dialogs.
  fake_->answer_folders({std::string("/home/me")});
  EXPECT_EQ(*call("plugin:dialog|open", {{"directory", true}}), "/home/me");
  EXPECT_EQ(*call("plugin:dialog|open"), "/a.txt");
  // With multiple the answer is a list; without it, a single path as a string.
  EXPECT_EQ(*call("plugin:dialog|open",
                  {{"multiple", true}, {"filters", {{{"name", "Text"}, {"extensions", {"txt"}}}}}}),
            Json({"/a.txt", "/b.txt"}));
  EXPECT_EQ(host_->file_dialogs.back().filters.at(0).extensions, std::vector<std::string>{"txt"});
  EXPECT_EQ(*call("plugin:dialog|save", {{"default_path", "/tmp/x.txt"}}), Json(nullptr));
  // A wrong filters value is reported as an error, not treated as if no filter had been given.
  EXPECT_EQ(call("plugin:dialog|save", {{"filters", "txt"}}).error(),
            "argument `filters` must be a list of {name, extensions}");
}

TEST_F(Dispatcher, OpenerOpensOnlyAddressesInItsScope) {
  // The scope comes from the application's own capability, so this also checks that https and
  // mailto addresses are in it.
  EXPECT_TRUE(call("plugin:opener|open_url", {{"url", "https://example.com/docs"}}));
  EXPECT_TRUE(call("plugin:opener|open_url", {{"url", "mailto:help@example.com"}}));
  EXPECT_EQ(call("plugin:opener|open_url", {{"url", "file:///etc/passwd"}}).error(),
            "opener: address not allowed by scope: file:///etc/passwd");
  EXPECT_FALSE(call("plugin:opener|open_url", {{"url", "javascript:alert(1)"}}));
  // The address is within the scope, so it is the with argument that causes the refusal.
  EXPECT_EQ(
      call("plugin:opener|open_url", {{"url", "https://x.example/"}, {"with", "firefox"}}).error(),
      "opening with a chosen program is not supported; the default one is used");
  // Just the two permitted addresses reached the backend; the refused ones left nothing behind.
  EXPECT_EQ(fake_->opened_urls(),
            (std::vector<std::string>{"https://example.com/docs", "mailto:help@example.com"}));

  // The path is normalised before it is handed on, so /tmp/../tmp arrives as /tmp. Relative paths
  // and paths that do not exist are refused.
  EXPECT_TRUE(call("plugin:opener|reveal_item_in_dir", {{"path", "/tmp/../tmp"}}));
  EXPECT_EQ(host_->revealed, std::vector<std::string>{"/tmp"});
  EXPECT_FALSE(call("plugin:opener|reveal_item_in_dir", {{"path", "relative/path"}}));
  EXPECT_FALSE(call("plugin:opener|reveal_item_in_dir", {{"path", "/no/such/thing/here"}}));
}

TEST_F(Dispatcher, EventsReachListenersOfLocalPages) {
  // listen registers the calling window and answers with the identifier that unlisten needs later.
  auto id = call("plugin:event|listen", {{"event", "chat:refresh"}});
  ASSERT_TRUE(id) << id.error();
  EXPECT_TRUE(call("plugin:event|emit", {{"event", "chat:refresh"}, {"payload", {{"n", 1}}}}));
  EXPECT_TRUE(call("plugin:event|emit_to", {{"target", "setup"}, {"event", "chat:refresh"}}));
  EXPECT_TRUE(call("plugin:event|emit", {{"event", "other"}}));
  // Three events were sent but one script is expected: the second was addressed to setup, which
  // has no listener, and the third has a name nobody listens for.
  auto scripts = fake_->window("main")->calls_starting("eval ");
  ASSERT_EQ(scripts.size(), 1u);
  // The script tests the origin again when it runs in the page, so a page of another origin
  // receives nothing. The identifier is taken from the listen answer because its value is not
  // fixed.
  EXPECT_EQ(scripts[0],
            "eval if (window.location.origin === \"trevani://app.invalid\") window.dispatchEvent(new "
            "CustomEvent(\"trevani-event\", {detail: {\"event\":\"chat:refresh\",\"id\":" +
                std::to_string(id->get<int>()) + ",\"payload\":{\"n\":1}}}));");
  EXPECT_TRUE(fake_->window("setup")->calls().empty());

  EXPECT_TRUE(call("plugin:event|unlisten", {{"event", "chat:refresh"}, {"id", *id}}));
  // The first call has removed the listener, so the same identifier is now unknown and the call
  // fails.
  EXPECT_FALSE(call("plugin:event|unlisten", {{"event", "chat:refresh"}, {"id", *id}}));
  EXPECT_EQ(
      call("plugin:event|listen", {{"event", "bad name!"}}).error(),
      "event name \"bad name!\" must be 1 to 256 letters, digits, \"-\", \"/\", \":\" or \"_\"");
  EXPECT_TRUE(call("plugin:app|register_listener", {{"event", "app-event"}}));
}

TEST_F(Dispatcher, AppAnswersFromTheContext) {
  // Name, version and identifier are the values set in SetUp.
  EXPECT_EQ(*call("plugin:app|name"), "澄屿");
  EXPECT_EQ(*call("plugin:app|version"), "2.0.0");
  EXPECT_EQ(*call("plugin:app|identifier"), "com.calderwyn.agent");
  EXPECT_EQ(*call("plugin:app|supports_multiple_windows"), true);
  // Just the type is checked for these two, as the test does not prescribe their values.
  EXPECT_TRUE(call("plugin:app|framework_version")->is_string());
  EXPECT_TRUE(call("plugin:app|bundle_type")->is_string());
}

TEST_F(Dispatcher, PathArithmetic) {
  struct Case {
    const char* command;
    Json args;
    Json answer;
  };
  // join appends an absolute piece like any other, so /a, b/../c and /d give /a/c/d. resolve
  // starts again at an absolute piece: /z discards /x and y, then w/.. cancels itself and /z
  // remains. extname gives the last suffix without its dot and nothing for a name that merely
  // starts with one. Empty input normalises to a single dot.
  const Case cases[] = {
      {"basename", {{"path", "/a/b/c.txt"}}, "c.txt"},
      {"basename", {{"path", "/a/b/c.txt"}, {"ext", ".txt"}}, "c"},
      {"basename", {{"path", "/a/b/"}}, "b"},
      {"basename", {{"path", "/"}}, ""},
      {"dirname", {{"path", "/a/b/c.txt"}}, "/a/b"},
      {"dirname", {{"path", "c.txt"}}, "."},
      {"dirname", {{"path", "/"}}, "/"},
      {"extname", {{"path", "/a/b/c.tar.gz"}}, "gz"},
      {"extname", {{"path", "/a/.hidden"}}, ""},
      {"is_absolute", {{"path", "/a"}}, true},
      {"is_absolute", {{"path", "a/b"}}, false},
      {"join", {{"paths", {"/a", "b/../c", "/d"}}}, "/a/c/d"},
      {"join", {{"paths", Json::array()}}, "."},
      {"normalize", {{"path", "/a/./b/../c/"}}, "/a/c"},
      {"normalize", {{"path", ""}}, "."},
      {"resolve", {{"paths", {"/x", "y", "/z", "w/.."}}}, "/z"},
  };
  for (const auto& c : cases) {
    auto answer = call(std::string("plugin:path|") + c.command, c.args);
    ASSERT_TRUE(answer) << c.command << " " << c.args << ": " << answer.error();
    EXPECT_EQ(*answer, c.answer) << c.command << " " << c.args;
  }
  // One element of the wrong type spoils the whole list; it is neither skipped nor converted to
  // text.
  EXPECT_EQ(call("plugin:path|join", {{"paths", {"a", 1}}}).error(),
            "argument `paths` must be a list of strings");
}

TEST_F(Dispatcher, StandardDirectories) {
  auto data = call("plugin:path|resolve_directory", {{"directory", "app_data"}, {"path", "node"}});
  ASSERT_TRUE(data) << data.error();
  // Only the end is compared, because the start depends on the user's directories on the machine.
  // The application identifier must be part of the path.
  EXPECT_TRUE(data->get<std::string>().ends_with("/com.calderwyn.agent/node")) << *data;
  // An absolute path is refused, not joined, which keeps the result from being another place
  // altogether.
  EXPECT_EQ(
      call("plugin:path|resolve_directory", {{"directory", "home"}, {"path", "/etc"}}).error(),
      "argument `path` must be a relative path");
  EXPECT_FALSE(call("plugin:path|resolve_directory", {{"directory", "nowhere"}}));
}

TEST_F(Dispatcher, ResourcesAndTheUpdater) {
  // No resource has been handed out, so 7 is unknown. The value -1 gets the range message instead,
  // which shows that the range is checked before the lookup.
  EXPECT_EQ(call("plugin:resources|close", {{"rid", 7}}).error(), "no resource with id 7");
  EXPECT_EQ(call("plugin:resources|close", {{"rid", -1}}).error(),
            "argument `rid` must be a whole number from 0 to 4294967295");
  // No updater settings in this context: the check says so.
  EXPECT_EQ(call("plugin:updater|check").error(), "the updater plug-in has no settings");
  // The same number gives another message than the resources plug-in, since here an update is
  // expected behind it.
  EXPECT_EQ(call("plugin:updater|download_and_install", {{"rid", 7}}).error(),
            "no update with resource id 7");
}

TEST_F(Dispatcher, ImageMenuAndTrayPassTheCheckThenSayTheyAreNotSupported) {
  // From main the commands pass the authority and fail for want of a handler. From setup the
  // authority's refusal must come first, so the caller does not learn whether a handler exists.
  for (const char* key : {"plugin:image|new", "plugin:menu|popup", "plugin:tray|set_title"}) {
    EXPECT_EQ(call(key).error(),
              std::string("command ") + key + " is not supported by this framework");
    EXPECT_EQ(call(key, Json::object(), "setup").error(),
              std::string("command ") + key + " not allowed in window \"setup\"");
  }
}

// One answer, waited for a bounded time; it may come after the test has stopped waiting.
struct PendingAnswer {
  // Guards answer, which is written on the replying thread and read on the waiting one.
  std::mutex lock;
  std::condition_variable arrived;
  std::optional<Result<Json>> answer;

  // The callback shares ownership of the object. If the test has given up and gone, a late answer
  // still finds memory that exists.
  static CommandReply into(std::shared_ptr<PendingAnswer> pending) {
    return [pending](Result<Json> answer) {
      std::lock_guard guard(pending->lock);
      pending->answer = std::move(answer);
      pending->arrived.notify_all();
    };
  }
  // An empty optional means that no answer came in time; a filled one may still hold an error.
  // Callers therefore check both levels.
  std::optional<Result<Json>> wait(std::chrono::milliseconds limit) {
    std::unique_lock guard(lock);
    // The condition is tested before waiting, so an answer that came earlier is not missed, and
    // again after each wake-up, so a spurious one does not end the wait.
    arrived.wait_for(guard, limit, [&] { return answer.has_value(); });
    return answer;
  }
};

TEST_F(Dispatcher, RefusedCallersAreRefusedBeforeTheirArgumentsAreRead) {
  // Over the size limit and not JSON: read first, either would be the answer.
  std::string huge(2u << 20, '{');
  struct Case {
    const char* key;
    const char* window;
    bool local;
    std::string args;
    std::string error;
  };
  // huge is 2,097,152 bytes long, twice the permitted size. The refused callers must get the
  // authority's message regardless. The last two cases come from a permitted caller and show that
  // the same texts do fail once they are read.
  const Case cases[] = {
      {"plugin:app|name", "main", false, huge,
       "command plugin:app|name not allowed for the remote page http://127.0.0.1:8787"},
      {"plugin:app|name", "setup", true, huge,
       "command plugin:app|name not allowed in window \"setup\""},
      {"plugin:app|exit", "main", true, "%7Bnot json",
       "command plugin:app|exit not allowed: no capability grants it"},
      {"plugin:shell|execute", "main", true, huge,
       "command plugin:shell|execute not allowed: unknown command"},
      {"plugin:app|name", "main", true, "%7Bnot json", "arguments are not JSON: "},
      {"plugin:app|name", "main", true, huge,
       "arguments too large: at most 1048576 bytes of JSON"},
  };
  for (const auto& c : cases) {
    CommandRequest caller;
    caller.key = c.key;
    caller.window_label = c.window;
    caller.local = c.local;
    caller.origin = c.local ? "trevani://app.invalid" : "http://127.0.0.1:8787";
    auto pending = std::make_shared<PendingAnswer>();
    // The request is passed without arguments, and their encoded text goes separately, so that
    // decoding can wait until the caller has been accepted.
    dispatcher_->dispatch_encoded(caller, c.args, PendingAnswer::into(pending));
    auto answer = pending->wait(std::chrono::seconds(20));
    ASSERT_TRUE(answer) << c.key;
    ASSERT_FALSE(*answer) << c.key;
    // A prefix is compared because the parser's own words follow the JSON message.
    EXPECT_TRUE(answer->error().starts_with(c.error))
        << c.key << " in " << c.window << ": " << answer->error();
  }
  // The counterpart with a permitted caller and an encoded empty object, which must get through to
  // the handler.
  CommandRequest caller;
  caller.key = "plugin:app|name";
  caller.window_label = "main";
  caller.local = true;
  caller.origin = "trevani://app.invalid";
  auto pending = std::make_shared<PendingAnswer>();
  dispatcher_->dispatch_encoded(caller, "%7B%7D", PendingAnswer::into(pending));
  auto answer = pending->wait(std::chrono::seconds(20));
  ASSERT_TRUE(answer && *answer);
  EXPECT_EQ(**answer, "澄屿");
}

// A port that takes connections and never says a word: the kernel accepts
// them into the backlog, nothing reads them.
class MuteListener {
 public:
  // The close-on-exec flag keeps a child process from inheriting the socket and holding the port
  // open.
  MuteListener() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // The port in the address is zero, so the kernel picks a free one and getsockname reads it
    // back. This avoids clashes with other programs. A failure is recorded without leaving the
    // constructor, where the fatal assertions cannot be used.
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(fd_, 16) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
      ADD_FAILURE() << "cannot listen on 127.0.0.1";
    port_ = ntohs(address.sin_port);
  }
  ~MuteListener() { ::close(fd_); }
  // A copy would close the same descriptor a second time.
  MuteListener(const MuteListener&) = delete;
  MuteListener& operator=(const MuteListener&) = delete;
  int port() const { return port_; }

 private:
  int fd_;
  int port_ = 0;
};

// A page's update check against a service that never answers.
class PageUpdateCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::FakeBackend::install();
    AppContext context;
    context.package.version = *Semver::parse("2.0.0");
    context.authority = config::make_main_window_authority();
    // A key pair made for the test gives the updater a well-formed public key, so its settings are
    // complete and the check gets as far as the network.
    auto keys = test::make_minisign_keys(dir_, "release");
    // service_ is a member and therefore already listening when SetUp runs, so its port is known
    // here. The address is https, and the client waits for a handshake reply that never comes.
    context.settings.plugins["updater"] = {
        {"endpoints", {"https://127.0.0.1:" + std::to_string(service_.port()) + "/latest.json"}},
        {"pubkey", test::pubkey_setting(keys)}};
    app_.emplace(testing::make_fake_app(std::move(context)));
    WindowConfig window;
    window.label = "main";
    ASSERT_TRUE(app_->build_window(window));
    dispatcher_.emplace(*app_, std::make_shared<testing::FakeCommandHost>());
  }
  // Returns at once; the caller chooses how long to wait. The blocking part runs elsewhere, so a
  // check without a deadline shows as a missing answer and does not hang the test.
  std::shared_ptr<PendingAnswer> check(Json args) {
    CommandRequest request;
    request.key = "plugin:updater|check";
    request.window_label = "main";
    request.local = true;
    request.origin = "trevani://app.invalid";
    request.args = std::move(args);
    auto pending = std::make_shared<PendingAnswer>();
    dispatcher_->dispatch(std::move(request), PendingAnswer::into(pending));
    return pending;
  }

  // Declared ahead of the application and the dispatcher, so the directory and the listener are
  // destroyed after them.
  test::TempDir dir_;
  MuteListener service_;
  std::optional<AppHandle> app_;
  std::optional<CommandDispatcher> dispatcher_;
};

TEST_F(PageUpdateCheck, ATimeoutOutsideTheBoundIsRefused) {
  // 0 and 120001 lie just outside the bounds. 4294967295 is the largest unsigned 32-bit number and
  // would turn into -1 if it were squeezed into a signed one. Text is not converted, even when it
  // looks like a duration.
  for (Json timeout : {Json(0), Json(120001), Json(-1), Json(4294967295u), Json("15s")}) {
    auto answer = check({{"timeout", timeout}})->wait(std::chrono::seconds(20));
    ASSERT_TRUE(answer) << timeout << ": no answer";
    ASSERT_FALSE(*answer) << timeout;
    EXPECT_EQ(answer->error(),
              "argument `timeout` must be a whole number of milliseconds from 1 to 120000")
        << timeout;
  }
  // 300 is within the bounds, so this check really goes out and ends by its own deadline. The 30
  // seconds are merely the longest the test will wait.
  auto answer = check({{"timeout", 300}})->wait(std::chrono::seconds(30));
  ASSERT_TRUE(answer) << "a 300 ms deadline did not end the check";
  EXPECT_FALSE(*answer);
}

TEST_F(PageUpdateCheck, WithoutATimeoutTheCheckHasTheFifteenSecondDeadline) {
  auto start = std::chrono::steady_clock::now();
  // The limit is well above the expected 15 seconds, so running into it means there was no
  // deadline at all. This test does take that long to run.
  auto answer = check(Json::object())->wait(std::chrono::seconds(60));
  auto took = std::chrono::steady_clock::now() - start;
  ASSERT_TRUE(answer) << "no deadline ended the check";
  ASSERT_FALSE(*answer);
  EXPECT_NE(answer->error().find("timed out"), std::string::npos) << answer->error();
  // One second below the deadline leaves room for timer differences, yet rules out a check that
  // failed at once for some other reason.
  EXPECT_GE(took, std::chrono::seconds(14));
}

TEST_F(Dispatcher, DispatchAnswersOnceFromTheBlockingPool) {
  std::atomic<int> answers = 0;
  std::mutex lock;
  std::vector<std::string> texts;
  // The callback refers to the locals above, so the test has to wait for both answers before it
  // ends. The lock is needed because the two replies may come on different threads.
  auto reply = [&](Result<Json> answer) {
    std::lock_guard guard(lock);
    texts.push_back(answer ? compact_json(*answer) : "error: " + answer.error());
    // Counted after the text has been stored, so a count of 2 means that both texts are there.
    ++answers;
  };
  CommandRequest request;
  request.key = "plugin:app|name";
  request.window_label = "main";
  request.local = true;
  request.origin = "trevani://app.invalid";
  request.args = Json::object();
  dispatcher_->dispatch(request, reply);
  request.window_label = "setup";
  dispatcher_->dispatch(request, reply);  // refused at once, on this thread
  EXPECT_TRUE(testing::eventually([&] { return answers == 2; }));
  std::lock_guard guard(lock);
  // Either answer may come first. Sorting puts the one that begins with a quotation mark ahead of
  // the one that begins with a letter.
  std::sort(texts.begin(), texts.end());
  EXPECT_EQ(texts,
            (std::vector<std::string>{
                "\"澄屿\"", "error: command plugin:app|name not allowed in window \"setup\""}));
}

}  // namespace
}  // namespace trevani::fw
