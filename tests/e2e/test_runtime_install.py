"""The first run of a fresh user: the private Node.js runtime is downloaded
from the local mirror, checked and unpacked, with its progress in the boot
page; the next start finds it installed."""

import os
import subprocess

from harness import Session, main, wait_for

OBSERVE_STATUS = """
(() => {
  const el = document.getElementById('status');
  if (!el) return false;
  if (!window.__statuses) {
    window.__statuses = [el.textContent];
    new MutationObserver(() => window.__statuses.push(el.textContent))
        .observe(el, {childList: true, characterData: true, subtree: true});
  }
  return true;
})()
"""


def runtime_dir(s):
    return os.path.join(s.home, ".local/share/com.calderwyn.agent/node")


def test_first_run_installs_then_second_run_reuses():
    with Session("runtime-install", install_runtime=False) as s:
        silent = s.scenario({"ready_line": None})
        app = s.start_app({"TREVANI_STANDIN_SCENARIO": silent})
        page = s.wait_page(lambda t: t["url"].startswith("trevani://app.invalid/index.html"), 30, "boot page")
        s.wait_eval(lambda t: t["id"] == page["id"], OBSERVE_STATUS, lambda v: v is True, 30,
                    "the status observer")
        s.wait_log("运行环境安装完成，继续启动", 120)
        s.wait_log("等待网关就绪")
        statuses = s.wait_eval(lambda t: t["id"] == page["id"], "window.__statuses",
                               lambda v: v and v[-1] == "正在启动")
        s.screenshot("installed.png")
        percentages = [int(x.rsplit(" ", 1)[1].rstrip("%")) for x in statuses if x.endswith("%")]
        assert percentages, statuses
        assert percentages == sorted(percentages) and percentages[-1] == 100, statuses

        lines = s.log_lines()
        logged = [int(l.rsplit(" ", 1)[1].rstrip("%")) for l in lines if l.startswith("正在安装运行环境 ")]
        assert logged[-1] == 100 and all(b - a >= 5 or b == 100 for a, b in zip(logged, logged[1:])), logged
        assert "未安装 Node 24.15.0，开始安装" in lines
        assert any(l.startswith("Node 安装包大小 ") and l.split()[-1].isdigit() for l in lines), lines
        assert any(l.startswith("Node 安装包校验通过 ") for l in lines), lines
        assert "Node 已安装到 " + runtime_dir(s) in lines, lines

        node = os.path.join(runtime_dir(s), "bin/node")
        with open(os.path.join(runtime_dir(s), "version")) as f:
            assert f.read() == "24.15.0"
        version = subprocess.run([node, "--version"], capture_output=True, text=True, timeout=30)
        assert version.stdout.strip() == "v24.15.0", version
        assert any(l == f"启动网关 {node} " + os.path.join(os.environ["BUILD_DIR"], "gateway/main/cli.js")
                   or l.startswith(f"启动网关 {node} ") for l in lines), lines
        assert not os.path.exists(os.path.join(s.home, ".local/share/com.calderwyn.agent/.node.partial"))
        app.kill()
        app.wait(10)
        s.end_gateways()

        mark = len(s.log_lines())
        second = s.start_app()
        s.wait_log("网关就绪 http://127.0.0.1:", 60)
        again = s.log_lines()[mark:]
        assert f"已安装 Node 24.15.0 {node}" in again, again
        assert not any(l.startswith("下载 Node") for l in again), again
        assert second.poll() is None


if __name__ == "__main__":
    main([test_first_run_installs_then_second_run_reuses])
