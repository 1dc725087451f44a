"""The main window's capability in the real engine: which pages may send
commands to the native side, and which commands they may send. Pages are
driven through the engine's DevTools protocol; nothing is added to the
product for it."""

import json
import os
import stat
import time

from harness import Session, main, wait_for

SILENT = {"ready_line": None}  # the boot window stays up
DIALOG_TITLE = "capability-check"

# Runs in a page: the command's answer as {"ok": value} or {"error": text}.
def invoke_expr(key, args):
    return (f"window.__trevaniInvoke({json.dumps(key)}, {json.dumps(args)})"
            ".then(v => ({ok: v}), e => ({error: String(e)}))")


# A request made by hand, as a page could forge it: the raw answer text, or
# the failure of the request itself.
def raw_request_expr(url, headers=None):
    sets = "".join(f"x.setRequestHeader({json.dumps(k)}, {json.dumps(v)});"
                   for k, v in (headers or {}).items())
    return ("new Promise(done => { const x = new XMLHttpRequest();"
            f" x.open('GET', {json.dumps(url)}); {sets}"
            " x.onload = () => done({status: x.status, text: x.responseText});"
            " x.onerror = () => done({failed: true}); x.send(); })")


def ipc_url(key, args_text):
    from urllib.parse import quote
    return f"trevani-ipc://ipc/{quote(key, safe='')}?{quote(args_text, safe='')}"


def refused(answer, text):
    assert answer == {"error": text}, answer


def boot_page(s):
    return s.wait_page(lambda t: t["url"].startswith("trevani://app.invalid/index.html"), 30, "the boot page")


def recording_opener(s):
    """An xdg-open first on PATH that records what it was asked to open."""
    folder = os.path.join(s.root, "bin")
    os.makedirs(folder)
    record = os.path.join(s.root, "opened.txt")
    script = os.path.join(folder, "xdg-open")
    with open(script, "w") as f:
        f.write(f"#!/bin/sh\nprintf '%s\\n' \"$1\" >> '{record}'\n")
    os.chmod(script, os.stat(script).st_mode | stat.S_IXUSR)
    return {"PATH": folder + ":" + os.environ.get("PATH", "/usr/bin:/bin")}, record


def opened(record):
    try:
        with open(record) as f:
            return f.read().split()
    except FileNotFoundError:
        return []


def test_boot_window_has_the_entry_point_but_no_grant():
    with Session("capability-setup") as s:
        app = s.start_app({"TREVANI_STANDIN_SCENARIO": s.scenario(SILENT)})
        page = boot_page(s)
        assert wait_for(lambda: s.evaluate(page, "typeof window.__trevaniInvoke") == "function",
                        10, "the entry point")
        for key, args in [("plugin:window|show", {}),
                          ("plugin:dialog|message", {"message": "x", "title": DIALOG_TITLE}),
                          ("plugin:app|name", {})]:
            refused(s.evaluate(page, invoke_expr(key, args)),
                    f'command {key} not allowed in window "setup"')
        for key in ["plugin:window|minimize", "plugin:window|set_title", "plugin:app|exit",
                    "plugin:opener|open_path"]:
            refused(s.evaluate(page, invoke_expr(key, {})),
                    f"command {key} not allowed: no capability grants it")
        answer = s.evaluate(page, raw_request_expr(ipc_url("plugin:app|name", "{not json")))
        assert json.loads(answer["text"]) == {
            "error": 'command plugin:app|name not allowed in window "setup"'}, answer
        time.sleep(0.5)
        assert s.windows_named(DIALOG_TITLE) == []
        assert app.poll() is None


def gateway_page(s):
    origin = f"http://127.0.0.1:{s.gateway_port}"
    at_gateway = lambda t: t["url"].startswith(origin + "/")
    # The listed address changes before the document does: wait for a document that answers.
    s.wait_eval(at_gateway, "document.readyState === 'complete' && location.origin",
                lambda v: v == origin, 60, "a gateway page in the main window")
    return s.wait_page(at_gateway, 10, "a gateway page in the main window")


def check_gateway_page_is_refused(s):
    page = gateway_page(s)
    origin = f"http://127.0.0.1:{s.gateway_port}"
    assert s.evaluate(page, "typeof window.__trevaniInvoke") == "undefined"
    assert s.evaluate(page, "typeof window.qt") == "undefined"
    # Beyond what every window has: the gateway page's own names, none of ours.
    names = s.evaluate(page, "(() => { const f = document.createElement('iframe');"
                             " document.body.appendChild(f);"
                             " const base = new Set(Object.getOwnPropertyNames(f.contentWindow)); f.remove();"
                             " return Object.getOwnPropertyNames(window).filter(n => !base.has(n)); })()")
    assert not [n for n in names if "invoke" in n.lower() or "ipc" in n.lower() or n == "qt"], names
    for key, args in [("plugin:window|show", {}),
                      ("plugin:dialog|message", {"message": "forged", "title": DIALOG_TITLE}),
                      ("plugin:opener|open_url", {"url": "https://example.com/"})]:
        answer = s.evaluate(page, raw_request_expr(ipc_url(key, json.dumps(args))))
        assert json.loads(answer["text"]) == {
            "error": f"command {key} not allowed for the remote page {origin}"}, answer
    for key in ["plugin:window|minimize", "plugin:window|set_title", "plugin:app|exit",
                "plugin:opener|open_path"]:
        answer = s.evaluate(page, raw_request_expr(ipc_url(key, "{}")))
        assert json.loads(answer["text"]) == {
            "error": f"command {key} not allowed: no capability grants it"}, answer
    # Refused before its arguments are read: a megabyte that is not JSON gets the refusal.
    malformed = "a" * 1_000_000
    answer = s.evaluate(page, raw_request_expr(ipc_url("plugin:app|name", malformed)))
    assert json.loads(answer["text"]) == {
        "error": f"command plugin:app|name not allowed for the remote page {origin}"}, answer
    # Naming a window, a page or a local origin does not make a request local.
    forged = {"label": "main", "origin": "trevani://app.invalid"}
    answer = s.evaluate(page, raw_request_expr(
        ipc_url("plugin:window|show", json.dumps(forged)),
        {"X-Trevani-Page": "0" * 32, "X-Trevani-Top-Origin": "trevani://app.invalid"}))
    assert json.loads(answer["text"]) == {
        "error": f"command plugin:window|show not allowed for the remote page {origin}"}, answer
    # Nothing but the entry point's kind of request reaches the channel.
    assert s.evaluate(page, "new Promise(d => { const i = new Image(); i.onload = () => d('loaded');"
                            " i.onerror = () => d('blocked'); i.src = 'trevani-ipc://ipc/plugin%3Aapp%7Cname'; })"
                      ) == "blocked"
    assert s.evaluate(page, "fetch('trevani-ipc://ipc/plugin%3Aapp%7Cname?%7B%7D')"
                            ".then(() => 'answered', () => 'failed')") == "failed"
    time.sleep(0.5)
    assert s.windows_named(DIALOG_TITLE) == []
    return page


def open_local_page_in_main(s, page):
    # The navigation guard lets the main window go to the framework's own pages.
    s.evaluate(page, "location.href = 'trevani://app.invalid/index.html'; true")
    local = boot_page(s)
    wait_for(lambda: s.evaluate(local, "typeof window.__trevaniInvoke") == "function", 10,
             "the entry point in the main window")
    return local


def check_served_commands(s, local, record):
    assert s.evaluate(local, invoke_expr("plugin:window|show", {})) == {"ok": None}
    assert s.evaluate(local, invoke_expr("plugin:app|name", {})) == {"ok": "澄屿"}
    assert s.evaluate(local, invoke_expr("plugin:window|title", {})) == {"ok": "澄屿"}
    assert s.evaluate(local, invoke_expr("plugin:window|is_visible", {})) == {"ok": True}
    # The dialog waits for its answer; the page's promise settles when it is closed.
    s.evaluate(local, f"window.__answer = null; {invoke_expr('plugin:dialog|message', {'message': '你好', 'title': DIALOG_TITLE})}"
                      ".then(a => { window.__answer = a; }); true")
    dialog = s.wait_window(DIALOG_TITLE, 20)
    s.screenshot("dialog.png")
    s.press(dialog, "Return")
    answer = wait_for(lambda: s.evaluate(local, "window.__answer"), 20, "the dialog's answer")
    assert answer["ok"]["accepted"] is True, answer

    assert s.evaluate(local, invoke_expr("plugin:opener|open_url", {"url": "https://example.com/x"})) == {"ok": None}
    wait_for(lambda: opened(record) == ["https://example.com/x"], 10, "the browser to be asked")
    refused(s.evaluate(local, invoke_expr("plugin:opener|open_url", {"url": "file:///etc/passwd"})),
            "opener: address not allowed by scope: file:///etc/passwd")
    refused(s.evaluate(local, invoke_expr("plugin:image|new", {})),
            "command plugin:image|new is not supported by this framework")
    # Granted, and not the window's close: it only names a resource that does not exist.
    refused(s.evaluate(local, invoke_expr("plugin:resources|close", {"rid": 99})),
            "no resource with id 99")
    time.sleep(0.5)
    assert opened(record) == ["https://example.com/x"]

    # Events reach the page's listeners as DOM events.
    s.evaluate(local, "window.__events = []; window.addEventListener('trevani-event',"
                      " e => window.__events.push(e.detail)); true")
    listener = s.evaluate(local, invoke_expr("plugin:event|listen", {"event": "capability-check"}))
    assert isinstance(listener.get("ok"), int), listener
    assert s.evaluate(local, invoke_expr("plugin:event|emit",
                                         {"event": "capability-check", "payload": {"n": 1}})) == {"ok": None}
    events = wait_for(lambda: s.evaluate(local, "window.__events"), 10, "the event")
    assert events == [{"event": "capability-check", "id": listener["ok"], "payload": {"n": 1}}], events


def check_refused_commands(s, local):
    for key in ["plugin:window|minimize", "plugin:window|set_title", "plugin:app|exit",
                "plugin:opener|open_path"]:
        refused(s.evaluate(local, invoke_expr(key, {"title": "x", "path": "/tmp"})),
                f"command {key} not allowed: no capability grants it")
    refused(s.evaluate(local, invoke_expr("plugin:shell|execute", {})),
            "command plugin:shell|execute not allowed: unknown command")


def check_bad_input(s, local):
    refused(s.evaluate(local, "window.__trevaniInvoke('plugin:window|show', 'x')"
                              ".then(v => ({ok: v}), e => ({error: String(e)}))"),
            "arguments of plugin:window|show must be a JSON object")
    refused(s.evaluate(local, invoke_expr("plugin:window|show", {"label": "setup"})),
            'argument `label` names another window than the calling one ("main")')
    refused(s.evaluate(local, invoke_expr("plugin:window|show", {"origin": "http://127.0.0.1"})),
            "argument `origin` names another origin than the calling page's")
    refused(s.evaluate(local, "window.__trevaniInvoke('plugin:app|name', {m: 'x'.repeat(2 * 1024 * 1024)})"
                              ".then(v => ({ok: v}), e => ({error: String(e)}))"),
            "arguments too large: at most 1048576 bytes of JSON")
    refused(s.evaluate(local, "window.__trevaniInvoke(7, {})"
                              ".then(v => ({ok: v}), e => ({error: String(e)}))"),
            "the command key must be a string")
    # Requests made by hand, past the entry point's own checks.
    answer = s.evaluate(local, raw_request_expr(ipc_url("plugin:app|name", "{not json")))
    assert json.loads(answer["text"])["error"].startswith("arguments are not JSON: "), answer
    answer = s.evaluate(local, raw_request_expr(ipc_url("plugin:app|name", json.dumps({"m": "a" * 1100000}))))
    assert json.loads(answer["text"]) == {"error": "arguments too large: at most 1048576 bytes of JSON"}, answer
    answer = s.evaluate(local, raw_request_expr(ipc_url("plugin:app|name", "[" * 100 + "]" * 100)))
    assert json.loads(answer["text"]) == {"error": "arguments are not JSON: nesting deeper than 64"}, answer
    answer = s.evaluate(local, raw_request_expr(ipc_url("plugin:app|name", "{}")))
    assert json.loads(answer["text"]) == {"ok": "澄屿"}, answer


def test_main_window_pages():
    with Session("capability-main") as s:
        env, record = recording_opener(s)
        app = s.start_app(env)
        page = check_gateway_page_is_refused(s)
        local = open_local_page_in_main(s, page)
        check_served_commands(s, local, record)
        check_refused_commands(s, local)
        check_bad_input(s, local)
        assert app.poll() is None
        # The window's own close is granted: the main window closes and the app ends.
        s.evaluate(local, invoke_expr("plugin:window|close", {}) + "; true")
        assert s.wait_exit(app, 30) == 0


if __name__ == "__main__":
    main([test_boot_window_has_the_entry_point_but_no_grant, test_main_window_pages])
