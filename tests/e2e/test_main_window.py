"""The main window as a user meets it: from the boot window onto the gateway's
pages with the token cookie, the page title in the window title, links that
want a new window, the menu and its accelerators, zoom, reload, a second start,
closing the window, and a settings request that fails the start."""

import json
import os
import stat
import subprocess
import time

from harness import Session, free_port, main, wait_for

# Qt names every widget it hands to accessibility in this logging category; a
# message box's text is the name of its label "qt_msgbox_label".
QT_A11Y_LOG = {"QT_LOGGING_RULES": "qt.accessibility.cache=true"}

# The menu bar's titles, in pixels from the window's top-left corner, as this
# machine's fonts lay them out (measured from a screenshot).
MENU_TITLES = {"文件": (20, 11), "编辑": (60, 11), "运行": (97, 11), "查看": (135, 11), "窗口": (174, 11)}
RUN_ITEMS = ["应用管理", "框架管理", "技能插件", "本地模型", "开发者工具"]

# Records its arguments, one JSON line per call, instead of opening anything.
FAKE_OPENER = """#!/usr/bin/python3
import json, os, sys
with open(os.environ["FAKE_OPENER_RECORD"], "a") as f:
    f.write(json.dumps(sys.argv[1:]) + "\\n")
"""


# --- what the gateway saw ---------------------------------------------------
def gateway_start(s, timeout=60):
    return s.wait_request(lambda r: r.get("event") == "start", timeout, "the gateway's start")


def requests_to(s, path):
    return [r for r in s.gateway_requests() if r.get("event") == "request" and r["path"] == path]


def page_loads(s):
    """The "loaded" reports of the gateway's pages, in order."""
    return [json.loads(r["body"]) for r in requests_to(s, "/local/events/loaded")]


def wait_page_load(s, predicate, timeout=30, what="a page load"):
    return wait_for(lambda: next((p for p in page_loads(s) if predicate(p)), None), timeout, what)


def wait_loads(s, href, count, timeout=30):
    return wait_for(lambda: len([p for p in page_loads(s) if p["href"] == href]) >= count,
                    timeout, f"{count} loads of {href}")


# --- the app ----------------------------------------------------------------
def start_to_main(s, title, scenario=None, extra_env=None):
    """Starts the app and waits for the main window showing a page titled title."""
    env = dict(extra_env or {})
    if scenario is not None:
        env["TREVANI_STANDIN_SCENARIO"] = s.scenario(scenario)
    app = s.start_app(env)
    s.wait_log("启动窗口已关闭", 60)
    window = s.wait_window(f"^{title}$")
    return app, window


def gateway_page(s):
    return s.wait_page(lambda t: t["url"].startswith(base_url(s)), 30, "the gateway page")


def base_url(s):
    return f"http://127.0.0.1:{s.gateway_port}"


def evaluate_gateway_page(s, expression):
    return s.evaluate(gateway_page(s), expression)


def settled_screenshot(s, name):
    """A screenshot once the gateway page has painted twice."""
    evaluate_gateway_page(s, "new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r)))")
    time.sleep(0.3)
    return s.screenshot(name)


def assert_token_kept_secret(s, app, token):
    assert len(token) == 64, token
    with open(s.log_path, encoding="utf-8", errors="replace") as f:
        assert token not in f.read(), "the token must not reach the boot log"
    assert token not in s.stderr_text(app), "the token must not reach standard error"


def window_origin(s, window):
    out = s.xdotool("getwindowgeometry", "--shell", window)
    values = dict(line.split("=", 1) for line in out.splitlines() if "=" in line)
    return int(values["X"]), int(values["Y"])


def choose_menu_item(s, window, title, index):
    """Opens a submenu with a click on its title, then picks its index-th item
    (from 0) with the arrow keys and Return."""
    x0, y0 = window_origin(s, window)
    x, y = MENU_TITLES[title]
    s.xdotool("windowraise", window, check=False)  # above the inspector, which opens at 0,0 too
    s.xdotool("mousemove", str(x0 + x), str(y0 + y), "click", "1")
    time.sleep(0.4)  # the popup opens on the next event-loop turn
    s.xdotool("key", *(["Down"] * (index + 1)), "Return")


STACKING = ("import sys\nfrom Xlib import display\n"
            "print(' '.join(str(w.id) for w in display.Display().screen().root.query_tree().children))\n")


def stacking(s):
    """The top-level windows from the bottom up (no window manager: the root's children)."""
    out = subprocess.run(["/usr/bin/python3", "-c", STACKING], env=s.env(), capture_output=True,
                         text=True, timeout=20, check=True).stdout
    return [w for w in out.split()]


def above(s, upper, lower):
    order = stacking(s)
    return order.index(upper) > order.index(lower)


def devtools_windows(s):
    return s.windows_named(" - 开发者工具$")


def fake_opener(s):
    """A bin folder with the recording xdg-open, and the record file."""
    folder = os.path.join(s.root, "fake-bin")
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, "xdg-open")
    with open(path, "w") as f:
        f.write(FAKE_OPENER)
    os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR | stat.S_IXGRP | stat.S_IXOTH)
    record = os.path.join(s.root, "opener.jsonl")
    env = {"PATH": folder + ":" + os.environ.get("PATH", "/usr/bin:/bin"), "FAKE_OPENER_RECORD": record}
    return env, record


def opener_calls(record):
    try:
        with open(record) as f:
            return [json.loads(line) for line in f if line.strip()]
    except FileNotFoundError:
        return []


def process_gone(pid):
    """True when pid no longer names a live process (a zombie counts as gone)."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] == "Z"
    except FileNotFoundError:
        return True


# --- tests ------------------------------------------------------------------
def test_mode_page_without_default_origin():
    with Session("main-mode-page") as s:
        app, window = start_to_main(s, "Trevani Mode", {"ready_delay_ms": 1500})
        # The inner size is the page's; the menu bar lies above it.
        assert s.geometry(window)[0] == 1320 and s.geometry(window)[1] > 880, s.geometry(window)
        assert len(s.windows_named("^澄屿$")) == 0, "the boot window must be gone"
        token = gateway_start(s)["token"]

        settings = requests_to(s, "/local/settings")
        assert len(settings) == 1, settings
        assert settings[0]["headers"].get("x-trevani-token") == token, settings[0]["headers"]
        assert settings[0]["authorized"] is True
        page = requests_to(s, "/local/mode")
        assert page and page[0]["method"] == "GET", page
        assert page[0]["cookies"].get("trevani_token") == token, page[0]["cookies"]
        assert "x-trevani-token" not in page[0]["headers"], "pages carry the cookie, not the header"

        loaded = wait_page_load(s, lambda p: p["href"] == base_url(s) + "/local/mode")
        assert loaded["proxy_type"] == "string" and loaded["proxy"] == base_url(s), loaded
        seen = evaluate_gateway_page(s, "[window.__TREVANI_PROXY__, location.href, document.title,"
                                        " document.getElementById('proxy').textContent]")
        assert seen == [base_url(s), base_url(s) + "/local/mode", "Trevani Mode", base_url(s)], seen
        settled_screenshot(s, "main-window-mode-page.png")
        lines = s.log_lines()
        assert f"打开主窗口 {base_url(s)}" in lines and "启动窗口已关闭" in lines, lines
        assert_token_kept_secret(s, app, token)
        assert app.poll() is None


def test_boot_window_then_default_origin_on_the_gateway():
    scenario = {"ready_delay_ms": 3000,
                "settings": {"DefaultOrigin": "https://chat.example.test/chat?app=x&title=%E8%81%8A%E5%A4%A9%20Chat#top"}}
    with Session("main-default-origin") as s:
        app = s.start_app({"TREVANI_STANDIN_SCENARIO": s.scenario(scenario)})
        s.wait_log("等待网关就绪")
        boot = s.wait_window("^澄屿$")
        boot_page = s.wait_page(lambda t: t["url"].startswith("trevani://app.invalid/index.html"), 30, "the boot page")
        s.wait_eval(lambda t: t["id"] == boot_page["id"], "document.getElementById('status').textContent",
                    lambda v: v == "正在启动")
        s.screenshot("boot-window.png")
        assert s.geometry(boot) == (1320, 880)

        window = s.wait_window("^聊天 Chat$")
        token = gateway_start(s)["token"]
        href = base_url(s) + "/chat?app=x&title=%E8%81%8A%E5%A4%A9%20Chat#top"
        loaded = wait_page_load(s, lambda p: p["href"] == href)
        assert loaded["title"] == "聊天 Chat" and loaded["proxy"] == base_url(s), loaded
        chat = requests_to(s, "/chat?app=x&title=%E8%81%8A%E5%A4%A9%20Chat")
        assert chat and chat[0]["cookies"].get("trevani_token") == token, chat
        assert s.xdotool("getwindowname", window) == "聊天 Chat"
        settled_screenshot(s, "main-window-default-origin.png")
        assert_token_kept_secret(s, app, token)


def test_title_follows_the_page():
    with Session("main-title") as s:
        scenario = {"settings": {"DefaultOrigin": "https://chat.example.test/local/skills?title=First"}}
        app, window = start_to_main(s, "First", scenario)
        evaluate_gateway_page(s, "location.href = '/local/framework?title=' + encodeURIComponent('第二页')")
        wait_for(lambda: s.xdotool("getwindowname", window) == "第二页", 20, "the second page's title")
        evaluate_gateway_page(s, "document.title = '  ';")  # blank: the window keeps its title
        time.sleep(0.5)
        kept = s.xdotool("getwindowname", window)
        assert kept == "第二页", kept
        # document.title strips only ASCII white space; the shell strips the ideographic space too.
        evaluate_gateway_page(s, "document.title = '\\u3000第三页\\u3000';")
        wait_for(lambda: s.xdotool("getwindowname", window) == "第三页", 20, "a title set by script")
        assert app.poll() is None


def test_new_window_links_open_nothing_inside_the_app():
    with Session("main-new-window") as s:
        env, record = fake_opener(s)
        scenario = {"settings": {"DefaultOrigin": "https://chat.example.test/local/links"}}
        app, window = start_to_main(s, "Trevani Links", scenario, env)
        s.press(window, "Return")  # the focused first link: https, target=_blank
        wait_for(lambda: opener_calls(record), 20, "the system browser to be asked")
        s.press(window, "Tab", "Return", "Tab", "Return")  # mailto and about:blank, target=_blank
        time.sleep(1.5)  # anything opened late would show now
        assert evaluate_gateway_page(s, "document.activeElement.id") == "blank-about"
        assert opener_calls(record) == [["https://example.test/blank"]], opener_calls(record)
        assert s.windows_named(".") == [window], "no second window"
        assert [t["url"] for t in s.page_targets()] == [base_url(s) + "/local/links"], s.page_targets()
        assert len(page_loads(s)) == 1, page_loads(s)
        assert app.poll() is None


def test_accelerators_zoom_reload_and_devtools():
    with Session("main-accelerators") as s:
        app, window = start_to_main(s, "Trevani Mode")
        href = base_url(s) + "/local/mode"
        wait_loads(s, href, 1)
        # What is measured: the page's devicePixelRatio, which the engine's zoom
        # factor scales (it reports it in single precision), and innerWidth, the
        # web view's width in CSS pixels (1320 device pixels / zoom).
        measure = "[window.devicePixelRatio, window.innerWidth]"

        def zoom_is(factor):
            def check():
                ratio, width = evaluate_gateway_page(s, measure)
                return abs(ratio - factor) < 1e-6 and width == round(1320 / factor)
            wait_for(check, 10, f"zoom {factor}", interval=0.1)

        s.press(window, "ctrl+equal")
        zoom_is(1.1)
        s.press(window, "ctrl+plus")
        zoom_is(1.2)
        s.press(window, "ctrl+0")
        zoom_is(1.0)
        for _ in range(20):
            s.press(window, "ctrl+equal")
        zoom_is(3.0)
        s.press(window, "ctrl+equal", "ctrl+plus")
        time.sleep(0.5)
        zoom_is(3.0)
        s.press(window, "ctrl+minus")
        zoom_is(2.9)
        for _ in range(30):
            s.press(window, "ctrl+minus")
        zoom_is(0.5)
        s.press(window, "ctrl+0")
        zoom_is(1.0)

        s.press(window, "ctrl+r")
        wait_loads(s, href, 2)
        assert len(requests_to(s, "/local/mode")) >= 2

        s.press(window, "ctrl+alt+i")
        tools = wait_for(lambda: devtools_windows(s), 20, "the developer tools window")
        assert s.xdotool("getwindowname", tools[0]) == "Trevani Mode - 开发者工具"
        wait_for(lambda: any(t["url"].startswith("devtools://") for t in s.page_targets()), 20,
                 "the inspector page")
        s.press(window, "ctrl+alt+i")
        wait_for(lambda: not devtools_windows(s), 20, "the developer tools to close")
        assert s.windows_named(".") == [window]
        assert app.poll() is None


def test_run_menu_reaches_its_pages():
    with Session("main-run-menu") as s:
        scenario = {"settings": [{"DefaultOrigin": "https://chat.example.test/chat"},
                                 {"DefaultOrigin": ""}]}
        app, window = start_to_main(s, "Trevani Chat", scenario)
        token = gateway_start(s)["token"]
        for index, path, title in [(3, "/local/models", "Trevani Models"),
                                   (2, "/local/skills", "Trevani Skills"),
                                   (1, "/local/framework", "Trevani Framework")]:
            choose_menu_item(s, window, "运行", index)
            wait_page_load(s, lambda p: p["href"] == base_url(s) + path, 20, RUN_ITEMS[index])
            wait_for(lambda: s.xdotool("getwindowname", window) == title, 10, f"title {title}")
            got = requests_to(s, path)
            assert got and got[-1]["cookies"].get("trevani_token") == token, got
        # 应用管理 reads the settings again, then goes to the mode page.
        choose_menu_item(s, window, "运行", 0)
        wait_page_load(s, lambda p: p["href"] == base_url(s) + "/local/mode", 20, "应用管理")
        settings = requests_to(s, "/local/settings")
        assert len(settings) == 2 and settings[1]["headers"]["x-trevani-token"] == token, settings
        choose_menu_item(s, window, "运行", 4)
        wait_for(lambda: devtools_windows(s), 20, "开发者工具 from the menu")
        choose_menu_item(s, window, "运行", 4)
        wait_for(lambda: not devtools_windows(s), 20, "开发者工具 closed from the menu")
        # 查看 → 重新加载 (the separator is skipped by the arrow keys)
        loads = len(page_loads(s))
        choose_menu_item(s, window, "查看", 0)
        wait_for(lambda: len(page_loads(s)) > loads, 20, "重新加载 from the menu")
        assert page_loads(s)[-1]["href"] == base_url(s) + "/local/mode"
        s.screenshot("main-window-after-menu.png")
        # switch-app found no default origin: the mode selection is on again, so
        # closing the window now ends the app with 0.
        s.close_window(window)
        assert s.wait_exit(app) == 0
        assert_token_kept_secret(s, app, token)


def test_second_start_raises_the_window_and_exits_zero():
    with Session("main-second-start") as s:
        first, window = start_to_main(s, "Trevani Mode")
        s.press(window, "ctrl+alt+i")  # the inspector opens over the main window
        tools = wait_for(lambda: devtools_windows(s), 20, "the developer tools window")[0]
        wait_for(lambda: above(s, tools, window), 10, "the inspector above the main window")
        started = time.monotonic()
        second = s.start_app({"TREVANI_GATEWAY_PORT": str(free_port())})
        assert s.wait_exit(second, 30) == 0
        took = time.monotonic() - started
        # The engine announces itself on standard error when it starts: the
        # second copy hands over before that.
        second_err = s.stderr_text(second).lower()
        assert "webenginecontext" not in second_err and "devtools" not in second_err, second_err
        # Without a window manager, the raise is what shows; the focus request
        # carries the app's last event time, which X may take as stale.
        wait_for(lambda: above(s, window, tools), 10, "the main window raised")
        assert len([r for r in s.gateway_requests() if r.get("event") == "start"]) == 1, \
            "the second copy must not start a gateway"
        lines = s.log_lines()
        assert lines.count("进程启动") == 2 and lines.count("打开启动窗口") == 1, lines
        assert lines[-1].startswith("端口 ") and lines[-1].endswith(" 可用"), lines
        assert first.poll() is None
        print(f"     second start handed over and ended in {took:.2f}s")


def test_closing_the_main_window_ends_the_gateway_first():
    cases = [("mode page", "Trevani Mode", None),
             ("chosen app", "Trevani Chat", {"settings": {"DefaultOrigin": "https://chat.example.test/chat"}})]
    for name, title, scenario in cases:
        with Session("main-close-" + name.replace(" ", "-")) as s:
            app, window = start_to_main(s, title, scenario)
            gateway = gateway_start(s)["pid"]
            assert not process_gone(gateway)
            s.close_window(window)
            code = s.wait_exit(app)
            assert process_gone(gateway), f"{name}: the gateway {gateway} outlived the app"
            assert code == 0, f"{name}: exit code {code}"
            assert_token_kept_secret(s, app, gateway_start(s)["token"])


def test_termination_signal_ends_the_gateway_too():
    import signal
    for number in (signal.SIGTERM, signal.SIGHUP):
        with Session(f"main-signal-{number}") as s:
            app, _ = start_to_main(s, "Trevani Mode")
            gateway = gateway_start(s)["pid"]
            os.kill(app.pid, number)
            code = s.wait_exit(app)
            assert process_gone(gateway), f"signal {number}: the gateway {gateway} outlived the app"
            assert code == 0, f"signal {number}: exit code {code}"


def error_dialog(s):
    """The window titled "澄屿" that is not the boot window (which may be closing)."""
    def find():
        for window in s.windows_named("^澄屿$"):
            try:
                if s.geometry(window) != (1320, 880):
                    return window
            except AssertionError:  # gone between the search and the question
                pass
        return None
    return wait_for(find, 30, "the error dialog")


def dialog_text(s, app):
    """The text of the app's message box, from the accessibility log."""
    marker = 'obj=QLabel('
    def text():
        for line in s.stderr_text(app).splitlines():
            if marker in line and 'name = "qt_msgbox_label"' in line and ' name="' in line:
                return line
        return None
    return wait_for(text, 20, "the dialog's text in the accessibility log")


def test_failing_settings_request_ends_the_start():
    cases = [
        ("404", {"settings": {"status": 404, "json": {"code": 404}}},
         lambda s: f"{base_url(s)}/local/settings: status code 404"),
        ("garbage", {"settings": {"raw": "{not json"}}, None),
        ("html", {"settings": {"status": 200, "raw": "<html><body>gateway</body></html>",
                               "content_type": "text/html"}}, None),
        ("no scheme", {"ready_line": "trevani-ready 127.0.0.1:{port}"},
         lambda s: "invalid URL: missing scheme"),
    ]
    for name, scenario, expected in cases:
        with Session("main-settings-" + name.replace(" ", "-")) as s:
            app = s.start_app({"TREVANI_STANDIN_SCENARIO": s.scenario(scenario), **QT_A11Y_LOG})
            s.wait_log("打开主窗口 ")
            opened = lambda: next(i for i, l in enumerate(s.log_lines()) if l.startswith("打开主窗口 "))
            wait_for(lambda: len(s.log_lines()) > opened() + 1, 30, "the report in the boot log")
            lines = s.log_lines()
            report = lines[opened() + 1]
            dialog = error_dialog(s)
            line = dialog_text(s, app)
            if expected is None:
                assert report.startswith("Failed to read JSON: ") and len(report) > 21, (name, lines)
            else:
                assert report == expected(s), (name, lines)
            assert report.split("\n")[0] in line.replace('\\"', '"'), (name, line)
            assert "启动窗口已关闭" not in lines, (name, lines)
            assert app.poll() is None, f"{name}: the process must wait for the dialog"
            s.screenshot(f"settings-failed-{name.replace(' ', '-')}.png")
            gateway = gateway_start(s)
            settings = requests_to(s, "/local/settings")
            assert settings and settings[0]["headers"].get("x-trevani-token") == gateway["token"], name
            s.press(dialog, "Return")
            assert s.wait_exit(app) == 1, name
            assert process_gone(gateway["pid"]), f"{name}: the gateway must end with the app"
            assert_token_kept_secret(s, app, gateway["token"])


def test_hanging_settings_request_fails_after_the_limit():
    """The real 60-second limit: the start waits that long, then fails."""
    with Session("main-settings-hang") as s:
        app = s.start_app({"TREVANI_STANDIN_SCENARIO": s.scenario({"settings": {"hang": True}})})
        s.wait_log("打开主窗口 ")
        asked = time.monotonic()
        opened = lambda: next(i for i, l in enumerate(s.log_lines()) if l.startswith("打开主窗口 "))
        wait_for(lambda: len(s.log_lines()) > opened() + 1, 90, "the report in the boot log")
        waited = time.monotonic() - asked
        report = s.log_lines()[opened() + 1]
        assert 59 <= waited <= 70, waited
        assert report.startswith("Timeout was reached: Operation timed out after 600"), report
        dialog = error_dialog(s)
        s.press(dialog, "Return")
        assert s.wait_exit(app) == 1
        print(f"     gave up after {waited:.1f}s: {report}")


if __name__ == "__main__":
    import sys
    ALL = [test_mode_page_without_default_origin, test_boot_window_then_default_origin_on_the_gateway,
          test_title_follows_the_page, test_new_window_links_open_nothing_inside_the_app,
          test_accelerators_zoom_reload_and_devtools, test_run_menu_reaches_its_pages,
          test_second_start_raises_the_window_and_exits_zero,
          test_closing_the_main_window_ends_the_gateway_first,
          test_termination_signal_ends_the_gateway_too,
          test_failing_settings_request_ends_the_start,
           test_hanging_settings_request_fails_after_the_limit]
    main([t for t in ALL if len(sys.argv) < 2 or t.__name__ in sys.argv[1:]])
