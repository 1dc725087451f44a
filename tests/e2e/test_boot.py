"""Start-up as a user meets it: the boot window, the boot log, and the fatal
paths (a failed build, a failed boot window, a background panic)."""

import os

from harness import Session, main, wait_for

SILENT = {"ready_line": None}  # a gateway that never says it is ready: the boot window stays


def boot_page(session):
    return session.wait_page(lambda t: t["url"].startswith("trevani://app.invalid/index.html"), 30,
                             "the boot page")


def test_boot_window_and_log():
    with Session("boot-window") as s:
        app = s.start_app({"TREVANI_STANDIN_SCENARIO": s.scenario(SILENT)})
        s.wait_log("等待网关就绪")
        window = s.wait_window("^澄屿$")
        assert s.geometry(window) == (1320, 880), s.geometry(window)
        assert len(s.windows_named("^澄屿$")) == 1
        page = boot_page(s)
        texts = s.wait_eval(lambda t: t["id"] == page["id"],
                            "[document.querySelector('.name').textContent,"
                            " document.getElementById('status').textContent,"
                            " !!document.querySelector('.spin'), document.title,"
                            " getComputedStyle(document.body).backgroundColor]",
                            lambda v: v and v[1] == "正在启动")
        assert texts == ["澄屿", "正在启动", True, "澄屿", "rgb(234, 235, 236)"], texts
        s.screenshot("boot-window.png")
        lines = s.log_lines()
        assert lines[0] == "进程启动", lines
        assert lines[1].startswith("程序 ") and lines[1].endswith("/trevani"), lines
        assert lines[2] == "工作目录 " + s.home, lines
        assert lines[3] == f"检查端口 {s.gateway_port}" and lines[4] == f"端口 {s.gateway_port} 可用"
        assert lines[5] == "打开启动窗口", lines
        assert app.poll() is None


def test_failed_build_panics_with_one_dialog():
    with Session("build-error") as s:
        app = s.start_app({"TREVANI_SEAM_BUILD_ERROR": "socket refused"}, binary="trevani_seam")
        s.wait_log("程序异常：")
        dialog = s.wait_window("^澄屿$")
        s.screenshot("build-error-dialog.png")
        assert app.poll() is None, "the process must wait for the dialog"
        s.press(dialog, "Return")
        assert s.wait_exit(app) == 101
        lines = s.log_lines()
        reports = [i for i, l in enumerate(lines) if l.startswith("程序异常：")]
        assert len(reports) == 1, lines
        assert lines[reports[0]].startswith("程序异常：panicked at "), lines
        message = lines[reports[0] + 1]  # the panic's message follows its position
        assert message.startswith("启动澄屿失败: ") and "socket refused" in message, lines


def test_failed_boot_window_reports_then_panics():
    with Session("setup-error") as s:
        app = s.start_app({"TREVANI_SEAM_WINDOW_ERROR": "setup"}, binary="trevani_seam")
        s.wait_log("seam: window setup refused")
        dialog = s.wait_window("^澄屿$")
        s.press(dialog, "Return")
        assert s.wait_exit(app) == 101
        lines = s.log_lines()
        at = lines.index("打开启动窗口")
        assert lines[at + 1] == "seam: window setup refused", lines
        assert lines[at + 2].startswith("程序异常：panicked at "), lines
        assert lines[at + 3] == "Failed to setup app: seam: window setup refused", lines
        assert not any(l == "开始初始化" for l in lines), "the boot worker must not start"


def test_background_panic_goes_on():
    with Session("background-panic") as s:
        app = s.start_app({"TREVANI_SEAM_BACKGROUND_PANIC": "1500",
                           "TREVANI_STANDIN_SCENARIO": s.scenario(SILENT)}, binary="trevani_seam")
        s.wait_log("seam: background panic")
        lines = s.log_lines()
        at = next(i for i, l in enumerate(lines) if l.startswith("程序异常："))
        assert lines[at + 1] == "seam: background panic", lines
        dialog = s.wait_window("^澄屿$")  # the first report of the process gets the dialog
        wait_for(lambda: len(s.windows_named("^澄屿$")) >= 2, 10, "dialog beside the boot window")
        s.screenshot("background-panic.png")
        dialogs = [w for w in s.windows_named("^澄屿$") if s.geometry(w) != (1320, 880)]
        s.press(dialogs[0], "Return")
        wait_for(lambda: len(s.windows_named("^澄屿$")) == 1, 10, "dialog closed")
        assert app.poll() is None, "a panic off the main thread must not end the process"


if __name__ == "__main__":
    main([test_boot_window_and_log, test_failed_build_panics_with_one_dialog,
          test_failed_boot_window_reports_then_panics, test_background_panic_goes_on])
