"""The two windows and the dialogs as a user meets them: the page inside each
window has the window's inner size, the embedded pages live on a host that no
gateway origin can take, and a dialog shows its text exactly as typed."""

import json
import os
import re
import subprocess

from harness import Session, main, wait_for

BOOT_PAGE = "trevani://app.invalid/index.html"
# Markup, an entity and a lone less-than sign: a dialog that read its text as
# HTML would show a bold "x", an ampersand, and lose "< b" and the link's tags.
MARKED_UP = "<b>x</b> &amp; a < b"
LINK_LINE = '<a href="https://example.test/">link</a>'


def base_url(s):
    return f"http://127.0.0.1:{s.gateway_port}"


def requests_to(s, path):
    return [r for r in s.gateway_requests() if r.get("event") == "request" and r["path"] == path]


def page_loads(s):
    return [json.loads(r["body"]) for r in requests_to(s, "/local/events/loaded")]


def assert_inner_size(s, predicate, expected, timeout=20):
    """The page's innerWidth and innerHeight (and devicePixelRatio), once the
    view's size has reached the renderer (it starts on a view not yet laid out)."""
    seen = []
    def probe():
        target = next((t for t in s.page_targets() if predicate(t)), None)
        try:
            seen.append(s.evaluate(target, "[innerWidth, innerHeight, devicePixelRatio]") if target else None)
        except Exception:  # noqa: BLE001 - the page is between documents
            return False
        return seen[-1] == expected
    try:
        wait_for(probe, timeout, f"the page's inner size {expected}", interval=0.2)
    except AssertionError:
        raise AssertionError(f"inner size {seen[-1:]} instead of {expected}")


def minimum_size_hint(s, window):
    """The program's minimum size in the window's WM_NORMAL_HINTS."""
    out = subprocess.run(["xprop", "-id", window, "WM_NORMAL_HINTS"], env=s.env(), capture_output=True,
                         text=True, timeout=20, check=True).stdout
    found = re.search(r"program specified minimum size: (\d+) by (\d+)", out)
    assert found, out
    return int(found.group(1)), int(found.group(2))


def dialogs_seen(path):
    try:
        with open(path, encoding="utf-8") as f:
            return [json.loads(line) for line in f if line.strip()]
    except FileNotFoundError:
        return []


def test_pages_get_the_inner_size():
    with Session("windows-inner-size") as s:
        app = s.start_app({"TREVANI_STANDIN_SCENARIO": s.scenario({"ready_delay_ms": 3000})})
        boot = s.wait_window("^澄屿$")
        on_boot_page = lambda t: t["url"].startswith(BOOT_PAGE)
        assert_inner_size(s, on_boot_page, [1320, 880, 1])
        assert s.geometry(boot) == (1320, 880), "the boot window has no menu bar"

        window = s.wait_window("^Trevani Mode$", 60)
        on_gateway = lambda t: t["url"].startswith(base_url(s))
        assert_inner_size(s, on_gateway, [1320, 880, 1])
        width, height = s.geometry(window)
        assert width == 1320 and height > 880, ("the menu bar comes on top", width, height)
        s.screenshot("inner-size.png")

        # The window manager holds the window to its minimum size hint (there is
        # none here); at that size the page has the minimum inner size.
        minimum = minimum_size_hint(s, window)
        assert minimum == (960, height - 880 + 640), (minimum, height)
        s.xdotool("windowsize", window, *map(str, minimum))
        assert_inner_size(s, on_gateway, [960, 640, 1])
        assert app.poll() is None


def test_default_origin_on_host_app_reaches_its_start_address():
    """"app" is a common service name: a default origin on it must not take
    the main window's own first page for one of its pages."""
    scenario = {"settings": {"DefaultOrigin": "http://app:8080/chat?title=App%20Host",
                             "Origins": [{"origin": "https://app"}]}}
    with Session("windows-app-host") as s:
        app = s.start_app({"TREVANI_STANDIN_SCENARIO": s.scenario(scenario)})
        window = s.wait_window("^App Host$", 60)
        href = base_url(s) + "/chat?title=App%20Host"
        loaded = wait_for(lambda: next((p for p in page_loads(s) if p["href"] == href), None), 30,
                          "the start address")
        assert loaded["title"] == "App Host", loaded
        paths = [r["path"] for r in s.gateway_requests() if r.get("event") == "request"]
        assert not any(p.startswith("/index.html") for p in paths), paths
        assert s.xdotool("getwindowname", window) == "App Host"
        assert app.poll() is None


def test_dialog_shows_its_text_as_typed():
    with Session("windows-plain-dialog") as s:
        log = os.path.join(s.root, "dialogs.jsonl")
        scenario = {"ready_line": "trevani-error " + MARKED_UP, "stderr_lines": [LINK_LINE]}
        app = s.start_app({"TREVANI_STANDIN_SCENARIO": s.scenario(scenario),
                           "TREVANI_SEAM_DIALOG_LOG": log}, binary="trevani_seam")
        shown = wait_for(lambda: dialogs_seen(log), 60, "the error dialog")
        s.screenshot("plain-dialog.png")
        assert len(shown) == 1 and shown[0]["title"] == "澄屿", shown
        labels = [l for l in shown[0]["labels"] if l["name"] == "qt_msgbox_label"]
        expected = "\n".join([MARKED_UP, "packaged=1", LINK_LINE])
        assert labels and labels[0]["format"] == "plain", shown
        assert labels[0]["text"] == expected and labels[0]["shown"] == expected, labels
        assert [l["name"] for l in shown[0]["labels"]] == ["qt_msgbox_label"], "no further text"
        assert "网关错误 " + MARKED_UP in s.log_lines()

        dialog = wait_for(lambda: next((w for w in s.windows_named("^澄屿$")), None), 20, "the dialog")
        s.press(dialog, "Return")
        assert s.wait_exit(app) == 1


if __name__ == "__main__":
    import sys
    ALL = [test_pages_get_the_inner_size, test_default_origin_on_host_app_reaches_its_start_address,
           test_dialog_shows_its_text_as_typed]
    main([t for t in ALL if len(sys.argv) < 2 or t.__name__ in sys.argv[1:]])
