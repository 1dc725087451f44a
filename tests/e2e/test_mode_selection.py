"""The mode selection as a user meets it: a click on a choice of the gateway's
mode page posts the selection and moves the main window to the chosen site
through the gateway; failures and new origin lists reach the page's hooks as
data; the upstream and enterprise origins are re-issued onto the gateway;
file: and mailto: links load nothing; a gateway that never answers leaves the
window responsive."""

import time
from urllib.parse import parse_qs, urlsplit

from harness import Session, main, wait_for
from main_window import MainWindow

ODD_CHOICE = "a b&c=d/é!"
ODD_TEXT = 'a"b\\c\nd</script><img src=x onerror="window.__injected=1">\u2028end'
ENTERPRISE = "https://ent.example.test"


def stamp_of(path):
    return parse_qs(urlsplit(path).query)["__trevani"]


def assert_through_gateway(main, request, since_ms):
    """A page request that came through the gateway with the cookie and a fresh stamp."""
    assert request["cookies"].get("trevani_token") == main.token(), request
    stamps = stamp_of(request["path"])
    assert len(stamps) == 1 and stamps[0].isdigit(), request["path"]
    assert since_ms <= int(stamps[0]) <= request["time_ms"], (since_ms, request)


def test_click_enters_the_chosen_site():
    with Session("mode-click") as s:
        main = MainWindow.start(s, {"choices": ["chat", ODD_CHOICE]})
        s.screenshot("mode-page.png")
        clicked_ms = int(time.time() * 1000)
        main.click_link(1)
        post = main.wait_requests("POST", "/local/mode")[0]
        assert post["body"] == '{"app":"%s"}' % ODD_CHOICE, post
        assert post["headers"]["x-trevani-token"] == main.token(), post["headers"]
        assert post["headers"]["content-type"] == "application/json", post["headers"]
        query = "app=a%20b%26c%3Dd%2F%C3%A9!"
        main.wait_stderr(f"trevani: 选择应用 {query}")
        main.wait_stderr(f"trevani: 进入 https://chat.example.test/chat?{query}")

        loaded = main.wait_loaded(lambda e: "/chat?" in e["href"])
        assert loaded["href"].startswith(f"{main.base}/chat?{query}&__trevani="), loaded
        assert loaded["title"] == "Trevani Chat" and loaded["proxy"] == main.base, loaded
        chat = main.requests("GET", "/chat?")
        assert len(chat) == 1, chat
        assert_through_gateway(main, chat[0], clicked_ms)
        s.wait_window("^Trevani Chat$")
        assert not [e for e in main.events("loaded") if "select.trevani.invalid" in e["href"]]
        assert len(main.requests("POST", "/local/mode")) == 1
        s.screenshot("chat-page.png")

        # The chosen site is the upstream now: a link to it is re-issued onto the gateway.
        main.go("/local/links")
        clicked_ms = int(time.time() * 1000)
        main.click_link(5)  # https://chat.example.test/chat?from=links
        again = main.wait_requests("GET", "/chat?from=links")[0]
        assert_through_gateway(main, again, clicked_ms)
        main.wait_loaded(lambda e: e["href"].startswith(f"{main.base}/chat?from=links&__trevani="))

        # file: and mailto: load nothing, and the page stays where it is.
        main.go("/local/links")
        for n in (3, 4):  # file:///etc/hostname, mailto:someone@example.test
            main.click_link(n)
            assert main.quiet(1.5) == [], n
            assert main.href() == f"{main.base}/local/links"
        assert main.alive()


def test_failure_answers_reach_the_page_as_data():
    nested = {"parts": [{"text": "[", "repeat": 100000}, {"text": "]", "repeat": 100000}]}
    huge = {"parts": [{"text": '{"code":500,"remark":"'}, {"text": "x", "repeat": 70 << 20},
                      {"text": '"}'}]}
    cases = [
        ({"status": 500, "json": {"code": 500, "remark": "没有权限"}}, "没有权限".__eq__),
        ({"json": {"code": 403}}, "保存失败".__eq__),
        ({"raw": '{"code":200.0,"data":{"navigate":"https://x.example.test/"}}'}, "保存失败".__eq__),
        ({"raw": '{"code":"200","data":{"navigate":"https://x.example.test/"}}'}, "保存失败".__eq__),
        ({"json": ["code", 200]}, "保存失败".__eq__),
        ({"status": 500, "raw": "<html>oops</html>", "content_type": "text/html"},
         lambda m: m.startswith("Failed to read JSON: ")),
        (nested, lambda m: m.startswith("Failed to read JSON: ")),
        (huge, lambda m: m != "" and "Failed to read JSON" not in m and "xxxx" not in m),
        ({"json": {"code": 0, "remark": ODD_TEXT}}, ODD_TEXT.__eq__),
    ]
    with Session("mode-failures") as s:
        main = MainWindow.start(s, {"mode_answer": [plan for plan, _ in cases]})
        for n, (plan, fits) in enumerate(cases):
            main.click_link(0)
            failed = main.wait_event("enter-failed", after=n, timeout=60)
            assert failed["type"] == "string" and fits(failed["message"]), (plan, failed)
            assert f"trevani: 选择应用失败 {failed['message'].splitlines()[0]}" in \
                "\n".join(main.stderr_lines()), failed
        assert len(main.requests("POST", "/local/mode")) == len(cases)
        shown = main.eval("[document.getElementById('err').textContent,"
                          " document.getElementById('err').children.length, window.__injected,"
                          " location.pathname]")
        assert shown == [ODD_TEXT, 0, None, "/local/mode"], shown
        s.screenshot("mode-failure.png")

        # A mode page without the hook gets the text into its element err, still as text.
        main.rewrite_scenario({"mode_page_hooks": False, "mode_answer": {"json": {"remark": ODD_TEXT}}})
        main.go("/local/mode")
        assert main.eval("typeof window.trevaniEnterFailed") == "undefined"
        seen = len(main.events("err-text"))
        main.click_link(0)
        text = main.wait_event("err-text", after=seen)
        assert text["text"] == ODD_TEXT, text
        assert main.eval("[document.getElementById('err').children.length, window.__injected]") == [0, None]
        assert main.alive()


def test_new_origins_reach_the_page_and_are_trusted():
    origins = [{"origin": ENTERPRISE, "name": "企业"}, "plain", {"origin": 7}]
    with Session("mode-origins") as s:
        main = MainWindow.start(s, {"mode_answer": {"origins": origins},
                                    "settings": {"DefaultOrigin": "", "Origins": []}})
        main.wait_event("origins", lambda e: e["value"] == [])  # the page load's own rendering
        main.click_link(0)
        shown = main.wait_event("origins", lambda e: e["value"] != [])
        assert shown == {"value": origins, "type": "object"}, shown
        assert main.wait_requests("GET", "/local/settings", 2)  # read again after the answer
        assert main.href() == f"{main.base}/local/mode"
        s.screenshot("mode-origins.png")

        clicked_ms = int(time.time() * 1000)
        main.click_element("origin-0")
        reissued = main.wait_requests("GET", "/?__trevani=")[0]
        assert_through_gateway(main, reissued, clicked_ms)
        main.wait_loaded(lambda e: e["href"].startswith(f"{main.base}/?__trevani="))

        # The same list arrives in a mode page opened later (the page-load handler).
        count = len(main.events("origins"))
        main.go("/local/mode")
        assert main.wait_event("origins", after=count)["value"] == origins


def test_hanging_answer_leaves_the_window_responsive():
    with Session("mode-hang") as s:
        main = MainWindow.start(s, {"mode_answer": {"hang": True}})
        main.click_link(0)
        post = main.wait_requests("POST", "/local/mode")[0]
        # While select_app waits, the event loop goes on: script runs in the page,
        # control lines reach it, the window follows a title change.
        worst = 0.0
        for n in range(20):
            started = time.monotonic()
            assert main.eval(f"document.title = 'waiting {n}'; {n} * 2") == n * 2
            worst = max(worst, time.monotonic() - started)
            time.sleep(0.2)
        assert worst < 2.0, worst
        s.emit_control_line("trevani-refresh\n")
        assert main.wait_event("refresh", timeout=10)["count"] == 1
        s.wait_window("^waiting 19$", 10)
        s.screenshot("mode-hang.png")
        # The 60-second limit ends the wait with a failure text in the page.
        failed = main.wait_event("enter-failed", timeout=90)
        failed_at = main.requests("POST", "/local/events/enter-failed")[0]["time_ms"]
        waited = (failed_at - post["time_ms"]) / 1000
        assert 59 <= waited <= 75, waited
        assert "timed out" in failed["message"] and failed["type"] == "string", failed
        assert main.alive()


if __name__ == "__main__":
    main([test_click_enters_the_chosen_site, test_failure_answers_reach_the_page_as_data,
          test_new_origins_reach_the_page_and_are_trusted,
          test_hanging_answer_leaves_the_window_responsive])
