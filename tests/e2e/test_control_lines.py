"""The gateway's control lines as the real app takes them: "trevani-refresh"
fires chat:refresh in the page, "trevani-navigate " moves the main window (or
back to the mode page), "trevani-pick-dir " opens a folder dialog per request
and posts each answer; huge, binary and fast lines never stop the app."""

import json
import os
import subprocess
import time

from harness import Session, main, wait_for
from main_window import MainWindow

ENTERPRISE = "https://ent.example.test"
SETTINGS = {"DefaultOrigin": "", "Origins": [{"origin": ENTERPRISE}]}
PICKER = "^选择工作目录$"


def refreshes(main):
    """The page's refresh counts; its reports may reach the gateway out of order."""
    return sorted(e["count"] for e in main.events("refresh"))


def wait_refreshes(main, count, timeout=30):
    return wait_for(lambda: len(main.events("refresh")) >= count, timeout, f"{count} refreshes")


def test_refresh_matches_the_whole_line_only():
    with Session("control-refresh") as s:
        main = MainWindow.start(s, {"settings": SETTINGS})
        s.emit_control_line(b"trevani-refresh \nTREVANI-REFRESH\n trevani-refresh\n"
                            b"trevani-refreshx\ntrevani-refres\ntrevani-refresh\r\n"
                            b"trevani-ready http://127.0.0.1:1\n\ntrevani-refresh\n")
        wait_refreshes(main, 2)
        s.emit_control_line("trevani-refresh\n")  # lines are taken in order: this one is last
        wait_refreshes(main, 3)
        time.sleep(0.5)
        assert refreshes(main) == [1, 2, 3], refreshes(main)
        assert main.eval("document.getElementById('refresh-count').textContent") == "3"
        assert main.href() == f"{main.base}/local/mode"


def test_navigate_lines_move_the_main_window():
    with Session("control-navigate") as s:
        main = MainWindow.start(s, {"settings": SETTINGS})
        sent_ms = int(time.time() * 1000)
        s.emit_control_line("trevani-navigate  \u3000https://chat.example.test/chat?x=1 \t\n")
        chat = main.wait_requests("GET", "/chat?x=1&__trevani=")[0]
        assert chat["cookies"].get("trevani_token") == main.token(), chat
        assert sent_ms <= int(chat["path"].rsplit("=", 1)[1]) <= chat["time_ms"], chat
        main.wait_loaded(lambda e: e["href"].startswith(f"{main.base}/chat?x=1&__trevani="))
        s.wait_window("^Trevani Chat$")

        # The target's origin is the upstream now: the page's own move there is re-issued.
        main.eval("location.href = 'https://chat.example.test/other?y=2'; 1")
        other = main.wait_requests("GET", "/other?y=2&__trevani=")[0]
        assert other["cookies"].get("trevani_token") == main.token(), other

        for n, line in enumerate([b"trevani-navigate \n", b"trevani-navigate \t \r\n"]):
            settings_before = len(main.requests("GET", "/local/settings"))
            loads = len(main.events("loaded"))
            origins = len(main.events("origins"))
            s.emit_control_line(b"trevani-navigate\n" + line)  # the first, 16 bytes, does nothing
            main.wait_loaded(lambda e: e["href"] == f"{main.base}/local/mode", after=loads)
            assert len(main.requests("GET", "/local/settings")) == settings_before + 1
            modes = main.requests("GET", "/local/mode")
            assert [r["path"] for r in modes] == ["/local/mode"] * (n + 2), modes
            assert modes[-1]["cookies"].get("trevani_token") == main.token()
            assert main.wait_event("origins", after=origins)["value"] == SETTINGS["Origins"]
        s.wait_window("^Trevani Mode$")

        # Back on the mode page the upstream is empty: its host is no longer re-issued,
        # while an enterprise origin still is.
        main.eval("location.href = 'https://chat.example.test/gone'; 1")
        assert not any("/gone" in r["path"] for r in main.quiet(2)), "upstream still trusted"
        main.eval(f"location.href = '{ENTERPRISE}/ent?z=3'; 1")
        main.wait_requests("GET", "/ent?z=3&__trevani=")
        assert main.alive()


def picker_windows(s):
    return s.windows_named(PICKER)


def transient_for(s, window):
    out = subprocess.run(["xprop", "-id", window, "WM_TRANSIENT_FOR"], env=s.env(),
                         capture_output=True, text=True, timeout=20).stdout
    return int(out.split("#")[1].strip(), 16) if "#" in out else None


def test_two_pick_dir_lines_open_two_dialogs():
    with Session("control-pick-dir") as s:
        main = MainWindow.start(s, {"settings": SETTINGS})
        folder = os.path.join(s.root, "pick one")
        os.makedirs(folder)
        odd_id = 'q"2\\x\r3'
        s.emit_control_line(b"trevani-pick-dir \t req-1  \n" + b"trevani-pick-dir " +
                            odd_id.encode() + b"\ntrevani-pick-dir    \n")
        dialogs = wait_for(lambda: (lambda w: w if len(w) >= 2 else None)(picker_windows(s)),
                           30, "two folder dialogs")
        time.sleep(1)
        assert len(picker_windows(s)) == 2, "a request id of spaces opens no dialog"
        s.screenshot("pick-dir-dialogs.png")
        main_x = int(s.xdotool("search", "--onlyvisible", "--pid", str(main.app.pid),
                               "--name", "^Trevani Mode$").split()[0])
        for dialog in dialogs:
            assert transient_for(s, dialog) == main_x, "the dialog is owned by the main window"
        assert main.requests("POST", "/local/workspace/picked") == []

        # The dialog on top has the keyboard: type the folder, then cancel the other one.
        s.xdotool("type", "--delay", "10", folder)
        s.xdotool("key", "Return")
        wait_for(lambda: len(picker_windows(s)) == 1, 20, "the first dialog closed")
        s.press(picker_windows(s)[0], "Escape")
        wait_for(lambda: picker_windows(s) == [], 20, "the second dialog closed")

        picked = main.wait_requests("POST", "/local/workspace/picked", 2)
        assert len(main.quiet(1)) == 0
        assert len(main.requests("POST", "/local/workspace/picked")) == 2
        for request in picked:
            assert request["headers"]["x-trevani-token"] == main.token(), request
            assert request["headers"]["content-type"] == "application/json", request
        bodies = sorted(r["body"] for r in picked)
        path_of = {json.loads(b)["id"]: json.loads(b)["path"] for b in bodies}
        assert set(path_of) == {"req-1", odd_id}, bodies
        assert sorted(path_of.values()) == ["", folder], bodies
        expected = {  # members id then path, strings escaped, the rest unchanged
            "req-1": '{"id":"req-1","path":%s}' % json.dumps(path_of["req-1"], ensure_ascii=False),
            odd_id: '{"id":"q\\"2\\\\x\\r3","path":%s}' % json.dumps(path_of[odd_id]),
        }
        assert sorted(expected.values()) == bodies, bodies
        assert main.alive()


def test_bad_lines_never_stop_the_app():
    with Session("control-bad-lines") as s:
        main = MainWindow.start(s, {"settings": SETTINGS})
        huge = b"x" * (16 << 20) + b"\n"
        huge_target = b"trevani-navigate https://chat.example.test/" + b"a" * (3 << 20) + b"\n"
        binary = (b"\x00\x01\x02trevani-refresh\x00\n" b"trevani-refresh\x00\n"
                  b"\x1b[2J\x7f\x08\t\x0b\x0c\n" b"trevani-\x00refresh\n")
        s.emit_control_line(huge + huge_target + binary + b"trevani-refresh\n")
        wait_refreshes(main, 1, 60)

        # A burst: 50,000 lines of which 100 refresh, in one write.
        junk = [b"noise %d \x01\xe2\x80\xa8 trevani-navigatex" % n for n in range(50000)]
        for n in range(0, 50000, 500):
            junk[n] = b"trevani-refresh"
        started = time.monotonic()
        s.emit_control_line(b"\n".join(junk) + b"\n")
        wait_refreshes(main, 101, 60)
        burst = time.monotonic() - started
        s.emit_control_line("trevani-refresh\n")
        wait_refreshes(main, 102)
        time.sleep(0.5)
        assert refreshes(main) == list(range(1, 103)), refreshes(main)[-5:]
        assert main.href() == f"{main.base}/local/mode"

        # A line that is not UTF-8 ends the control lines for the run, and nothing else.
        s.emit_control_line(b"\xc3\x28 not utf-8\ntrevani-refresh\n")
        time.sleep(2)
        assert len(main.events("refresh")) == 102
        assert main.alive()
        assert main.eval("6 * 7") == 42
        main.go("/local/framework")
        s.wait_window("^Trevani Framework$")
        print(f"     burst of 50,000 lines taken in {burst:.2f}s", flush=True)


if __name__ == "__main__":
    main([test_refresh_matches_the_whole_line_only, test_navigate_lines_move_the_main_window,
          test_two_pick_dir_lines_open_two_dialogs, test_bad_lines_never_stop_the_app])
