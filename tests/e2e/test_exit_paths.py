"""Ending the app as a user or the session does: a termination signal at each
moment of the start, with a dialog open, the boot window's close button, a
failed start, and a start without a display. Whatever the way out, the app
ends within 5 s, a gateway it started ends with it (a failed start leaves
its gateway running), and no helper process of the web engine is left."""

import os
import signal
import subprocess
import sys
import time

from harness import Session, has_ended, main, wait_for
from main_window import MainWindow

QUICK = 5  # seconds from the request to the app's end
HELPERS_END = 20  # seconds from the app's end to its engine helpers' end
SLOW_READY = {"ready_delay_ms": 20000}  # listening at once, ready line 20 s later
PICKER = "^选择工作目录$"


def alive(pid):
    """True while pid names a live process (a zombie counts as gone)."""
    return not has_ended(pid)


def spawned_gateway(s):
    """The pid of the gateway this session's app started (from the boot log), or None."""
    for line in s.log_lines():
        if line.startswith("网关进程 "):
            return int(line.split()[1])
    return None


def engine_helpers(s):
    """QtWebEngineProcess processes (zygotes, renderers) started for this session's app."""
    out = subprocess.run(["ps", "-eo", "pid=,args="], capture_output=True, text=True).stdout
    found = []
    for line in out.splitlines():
        pid, _, args = line.strip().partition(" ")
        if "QtWebEngineProcess" in args and f"HOME={s.home}\0" in s.proc_env(pid) and alive(pid):
            found.append(int(pid))
    return found


def describe(pid):
    """A helper's state and command line, for a failure message."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            state = f.read().rsplit(")", 1)[1].split()[0]
        with open(f"/proc/{pid}/cmdline", "rb") as f:
            args = f.read().replace(b"\0", b" ").decode(errors="replace")[:160]
        return f"{pid} {state} {args}"
    except OSError:
        return f"{pid} gone"


def assert_quick_exit(s, app, what, code=0):
    """The app ends within QUICK seconds with code, and leaves nothing behind."""
    try:
        got = app.wait(QUICK)
    except subprocess.TimeoutExpired:
        raise AssertionError(f"{what}: the app still runs {QUICK} s later")
    assert got == code, f"{what}: exit code {got}"
    gateway = spawned_gateway(s)
    if gateway is not None:
        assert not alive(gateway), f"{what}: the gateway {gateway} outlived the app"
    # The engine's helpers see the app's end on their socket. A renderer still
    # starting when the app ended takes its time on a loaded machine; one that
    # stays at all is the fault looked for here.
    try:
        wait_for(lambda: not engine_helpers(s), HELPERS_END, f"{what}: the engine's helpers to end")
    except AssertionError:
        raise AssertionError(f"{what}: engine helpers left {HELPERS_END} s after the app: "
                             f"{[describe(pid) for pid in engine_helpers(s)]}")


def terminate(app):
    os.kill(app.pid, signal.SIGTERM)


# --- moments of the start -----------------------------------------------------
def before_the_gateway_spawn(s):
    # Without a runtime the start downloads one first (about 1.5 s from the mirror).
    app = s.start_app()
    s.wait_log("开始安装", 30)
    return app


def gateway_not_ready(s):
    app = s.start_app({"TREVANI_STANDIN_SCENARIO": s.scenario(SLOW_READY)})
    s.wait_request(lambda r: r.get("event") == "listening", 30, "the gateway listening")
    return app


def boot_window_shown(s):
    app = s.start_app({"TREVANI_STANDIN_SCENARIO": s.scenario(SLOW_READY)})
    s.wait_window("^澄屿$", 30)
    s.wait_eval(lambda t: t["url"].startswith("trevani://"),
                "document.getElementById('status').textContent", lambda v: v == "正在启动", 30,
                "the boot page")
    assert spawned_gateway(s), s.log_lines()
    return app


def main_window_opening(s):
    # The settings request takes a second: the signal comes while the main window is opened.
    scenario = {"settings": {"delay_ms": 1000, "json": {"code": 200, "data": {"DefaultOrigin": "",
                                                                              "Origins": []}}}}
    app = s.start_app({"TREVANI_STANDIN_SCENARIO": s.scenario(scenario)})
    s.wait_log("打开主窗口 ", 60)
    return app


def test_a_signal_ends_the_start_at_every_moment():
    for moment in (before_the_gateway_spawn, gateway_not_ready, boot_window_shown,
                   main_window_opening):
        name = moment.__name__
        with Session("exit-" + name.replace("_", "-"),
                     install_runtime=moment is not before_the_gateway_spawn) as s:
            app = moment(s)
            terminate(app)
            assert_quick_exit(s, app, name)
            if moment is before_the_gateway_spawn:
                time.sleep(2)  # the download would be done by now
                assert spawned_gateway(s) is None, s.log_lines()


def test_closing_the_boot_window_ends_the_start():
    with Session("exit-boot-window-closed") as s:
        app = s.start_app({"TREVANI_STANDIN_SCENARIO": s.scenario(SLOW_READY)})
        window = s.wait_window("^澄屿$", 30)
        s.wait_request(lambda r: r.get("event") == "listening", 30, "the gateway listening")
        s.close_window(window)
        assert_quick_exit(s, app, "boot window closed")
        assert not any(l.startswith("打开主窗口") for l in s.log_lines()), s.log_lines()


# --- a dialog open ------------------------------------------------------------
def test_one_signal_suffices_with_a_folder_picker_open():
    with Session("exit-picker-open") as s:
        main_window = MainWindow.start(s)
        s.emit_control_line(b"trevani-pick-dir req-1\n")
        s.wait_window(PICKER, 30)
        terminate(main_window.app)
        assert_quick_exit(s, main_window.app, "folder picker open")


def test_one_signal_suffices_with_the_update_consent_dialog_open():
    import tempfile
    import shutil
    import test_update
    port = test_update.cmake_cache("TREVANI_TEST_UPDATE_PORT")
    if not port or not test_update.cmake_cache("TREVANI_UPDATE_CA_FILE"):
        print("     skipped: this build has no test update service", flush=True)
        return
    workdir = tempfile.mkdtemp(prefix="trevani-e2e-exit-update-")
    try:
        release = test_update.Release(workdir, int(port))
        service = test_update.UpdateService(int(port), release)
        try:
            with Session("exit-consent-open") as s:
                service.offer(release.manifest)
                app, _ = test_update.start_and_wait_for_consent(s, release.install_copy(s))
                terminate(app)
                assert_quick_exit(s, app, "update consent open")
                assert not any(p.startswith("/files/") for p in service.requests), service.requests
        finally:
            service.stop()
    finally:
        shutil.rmtree(workdir, ignore_errors=True)


# --- the fatal paths ----------------------------------------------------------
def test_a_failed_start_keeps_its_gateway_but_no_engine_helpers():
    scenario = {"before_ready": ["trevani-error 端口已被占用"]}  # then it goes on listening
    with Session("exit-failed-start") as s:
        app = s.start_app({"TREVANI_STANDIN_SCENARIO": s.scenario(scenario)})
        s.wait_log("网关错误 端口已被占用", 60)
        dialog = wait_for(lambda: next((w for w in s.windows_named("^澄屿$")
                                        if s.geometry(w) != (1320, 880)), None), 30, "the error dialog")
        assert engine_helpers(s), "the engine runs while the dialog is open"
        s.press(dialog, "Return")
        assert s.wait_exit(app) == 1
        gateway = spawned_gateway(s)
        assert alive(gateway), "a failed start leaves its gateway running"
        wait_for(lambda: not engine_helpers(s), HELPERS_END, "the engine's helpers to end")
        time.sleep(2)
        assert engine_helpers(s) == [], "the engine's helpers came back"


def test_without_a_display_the_start_lines_come_first():
    with Session("exit-no-display") as s:
        app = s.start_app({"DISPLAY": None, "WAYLAND_DISPLAY": None})
        assert s.wait_exit(app) == 101
        lines = s.log_lines()
        assert lines[0] == "进程启动", lines
        assert lines[1].startswith("程序 ") and lines[2] == "工作目录 " + s.home, lines
        assert lines[3].startswith("程序异常：panicked at "), lines
        assert lines[4].startswith("启动澄屿失败: "), lines
        assert not any(l.startswith("检查端口") for l in lines), "nothing after the failed toolkit"


if __name__ == "__main__":
    ALL = [test_a_signal_ends_the_start_at_every_moment, test_closing_the_boot_window_ends_the_start,
           test_one_signal_suffices_with_a_folder_picker_open,
           test_one_signal_suffices_with_the_update_consent_dialog_open,
           test_a_failed_start_keeps_its_gateway_but_no_engine_helpers,
           test_without_a_display_the_start_lines_come_first]
    main([t for t in ALL if len(sys.argv) < 2 or t.__name__ in sys.argv[1:]])
