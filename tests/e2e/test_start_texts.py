"""Texts as a user meets them on the way to the main window: lines echoed to
standard error keep every byte (a NUL included), and a start whose gateway
script is missing names it in the boot log and the error dialog."""

import base64
import os
import shutil

from harness import BUILD_DIR, Session, main, wait_for
from main_window import MainWindow

SILENT = {"ready_line": None}  # no ready line: the app stays in the boot window


def stderr_bytes(proc):
    with open(proc.stderr_path, "rb") as f:
        return f.read()


def test_gateway_error_output_is_echoed_whole():
    line = "坏了 before\x00after"
    scenario = dict(SILENT, stderr_lines=[{"base64": base64.b64encode((line + "\n").encode()).decode()}])
    with Session("echo-nul") as s:
        app = s.start_app({"TREVANI_STANDIN_SCENARIO": s.scenario(scenario)})
        s.wait_log("网关 坏了 before")
        wanted = f" 网关 {line}\n".encode()
        wait_for(lambda: wanted in stderr_bytes(app), 10, "the whole echoed line")
        assert f"网关 {line}" in s.log_lines(), s.log_lines()
        assert app.poll() is None


def test_selection_failure_is_written_whole():
    remark = "没有\x00权限"
    with Session("selection-nul") as s:
        window = MainWindow.start(s, {"mode_answer": {"json": {"code": 500, "remark": remark}}})
        window.click_link(0)
        failed = window.wait_event("enter-failed", timeout=60)
        assert failed["message"] == remark, failed
        wanted = f"trevani: 选择应用失败 {remark}\n".encode()
        wait_for(lambda: wanted in stderr_bytes(window.app), 10, "the whole failure line")
        assert window.alive()


def test_missing_gateway_script_is_named():
    with Session("no-script") as s:
        folder = os.path.join(s.root, "app")
        os.makedirs(folder)
        shutil.copy2(os.path.join(BUILD_DIR, "trevani"), folder)  # no gateway/ beside it
        app = s.start_app(binary=os.path.join(folder, "trevani"))
        text = "找不到网关脚本：" + os.path.join(folder, "gateway/main/cli.js")
        s.wait_log(text, exact=True)
        dialog = wait_for(lambda: next((w for w in s.windows_named("^澄屿$")
                                        if s.geometry(w) != (1320, 880)), None), 30, "the error dialog")
        s.screenshot("no-script-dialog.png")
        assert app.poll() is None, "the process waits for the dialog"
        s.press(dialog, "Return")
        assert s.wait_exit(app) == 1
        assert "启动网关" not in "\n".join(s.log_lines())


if __name__ == "__main__":
    main([test_gateway_error_output_is_echoed_whole, test_selection_failure_is_written_whole,
          test_missing_gateway_script_is_named])
