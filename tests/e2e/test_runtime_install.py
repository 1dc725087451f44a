"""The first run of a fresh user: the private Node.js runtime is downloaded
from the local mirror, checked and unpacked, with its progress in the boot
page; the next start finds it installed."""

import os
import subprocess
import time
import urllib.request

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


BOOT_PAGE = "trevani://app.invalid/index.html"
ARCHIVE_BYTES = 30_432_584  # the mirror's archive, about


def runtime_dir(s):
    return os.path.join(s.home, ".local/share/com.calderwyn.agent/node")


def test_first_run_installs_then_second_run_reuses():
    with Session("runtime-install", install_runtime=False) as s:
        silent = s.scenario({"ready_line": None})
        app = s.start_app({"TREVANI_STANDIN_SCENARIO": silent})
        page = s.wait_page(lambda t: t["url"].startswith(BOOT_PAGE), 30, "boot page")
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


def serve_next_download(**query):
    """Has the local mirror serve its next file differently (see mirror_server.py)."""
    pairs = "&".join(f"{k}={v}" for k, v in query.items())
    with urllib.request.urlopen(f"{os.environ['NODE_DIST_BASE']}/__next?{pairs}", timeout=10) as r:
        assert r.status == 204, r.status


def test_download_without_length_shows_installing():
    """The first status is posted before the boot page has loaded; the page
    must still show it, for the whole of a download whose size is unknown."""
    with Session("runtime-no-length", install_runtime=False) as s:
        seconds = 12
        serve_next_download(length=0, rate=ARCHIVE_BYTES // seconds)
        app = s.start_app({"TREVANI_STANDIN_SCENARIO": s.scenario({"ready_line": None})})
        page = s.wait_page(lambda t: t["url"].startswith(BOOT_PAGE), 30, "boot page")
        status = "document.getElementById('status').textContent"
        s.wait_eval(lambda t: t["id"] == page["id"], "document.readyState === 'complete' && " + status,
                    lambda v: isinstance(v, str), 30, "the loaded boot page")
        s.wait_log("下载 Node ", 30)
        seen = []
        deadline = time.monotonic() + seconds / 2
        while time.monotonic() < deadline:
            seen.append(s.evaluate(page, status))
            time.sleep(0.5)
        lines = s.log_lines()
        assert "Node 安装包大小 未知" in lines, lines
        assert not any(l.startswith("已保存 Node 安装包 ") for l in lines), "the download ended early"
        s.screenshot("no-length-downloading.png")
        assert seen and all(text == "正在安装运行环境" for text in seen), seen
        assert not any(l.startswith("正在安装运行环境 ") for l in lines), lines

        s.wait_log("运行环境安装完成，继续启动", 120)
        s.wait_eval(lambda t: t["id"] == page["id"], status, lambda v: v == "正在启动", 30,
                    "正在启动 after the installation")
        assert app.poll() is None


if __name__ == "__main__":
    import sys
    ALL = [test_first_run_installs_then_second_run_reuses, test_download_without_length_shows_installing]
    main([t for t in ALL if len(sys.argv) < 2 or t.__name__ in sys.argv[1:]])
