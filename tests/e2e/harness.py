"""End-to-end harness: the real app in a real window under Xvfb, with an
isolated HOME, the stand-in gateway and the Node.js runtime from the local
mirror. Every process started here is ended by its pid.

    with Session("boot") as s:
        app = s.start_app()
        s.wait_log("打开启动窗口")
        win = s.wait_window("澄屿")
        s.screenshot("boot.png")
"""

import json
import os
import random
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import urllib.request

BUILD_DIR = os.environ.get("BUILD_DIR", os.path.join(os.path.dirname(__file__), "../../build"))
SOURCE_DIR = os.environ.get("SOURCE_DIR", os.path.join(os.path.dirname(__file__), "../.."))
ARTIFACTS = os.path.join(BUILD_DIR, "e2e-artifacts")
RUNTIME_CACHE = os.path.join(BUILD_DIR, "e2e-runtime")


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def has_ended(pid):
    """Gone, or a zombie (its files are closed: it holds nothing any more)."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] in ("Z", "X")
    except (OSError, IndexError):
        return True


def wait_for(predicate, timeout, what, interval=0.05):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(interval)
    raise AssertionError(f"timed out after {timeout}s waiting for {what}")


def lock_holder(n):
    """The pid in display n's lock file, or None."""
    try:
        with open(f"/tmp/.X{n}-lock") as f:
            return int(f.read().strip())
    except (OSError, ValueError):
        return None


def display_in_use(n):
    if os.path.exists(f"/tmp/.X{n}-lock") or os.path.exists(f"/tmp/.X11-unix/X{n}"):
        return True
    with socket.socket(socket.AF_UNIX) as probe:  # a server another /tmp hides from us
        try:
            probe.connect(f"\0/tmp/.X11-unix/X{n}")
            return True
        except OSError:
            return False


def end_process(proc, grace=5):
    """Ends a Popen by its pid: TERM, then KILL after grace seconds."""
    if proc is None or proc.poll() is not None:
        return
    try:
        os.kill(proc.pid, signal.SIGTERM)
        proc.wait(grace)
    except subprocess.TimeoutExpired:
        os.kill(proc.pid, signal.SIGKILL)
        proc.wait(5)
    except ProcessLookupError:
        pass


class Session:
    def __init__(self, name, install_runtime=True):
        self.name = name
        self.root = tempfile.mkdtemp(prefix=f"trevani-e2e-{name}-")
        self.home = os.path.join(self.root, "home")
        self.runtime_dir = os.path.join(self.root, "run")
        os.makedirs(self.home)
        os.makedirs(self.runtime_dir, mode=0o700)
        self.artifacts = os.path.join(ARTIFACTS, name)
        os.makedirs(self.artifacts, exist_ok=True)
        self.record = os.path.join(self.root, "gateway-record.jsonl")
        self.control = os.path.join(self.root, "gateway-control")
        open(self.control, "wb").close()
        self.gateway_port = free_port()
        self.devtools_port = free_port()
        self.processes = []
        self.xvfb = None
        self.display = None
        if install_runtime:
            self.seed_runtime()

    # --- set-up -----------------------------------------------------------
    def __enter__(self):
        self.start_display()
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def close(self):
        for proc in reversed(self.processes):
            end_process(proc)
        self.end_gateways()
        end_process(self.xvfb)
        keep = os.environ.get("TREVANI_E2E_KEEP")
        if not keep:
            shutil.rmtree(self.root, ignore_errors=True)

    def start_display(self):
        """An Xvfb of this session's own on a display number that nobody else uses:
        a random one from a wide range, taken only when no lock file, socket file or
        abstract socket names it, and kept only once its lock file names our server."""
        chooser = random.Random()
        for _ in range(30):
            n = chooser.randrange(1000, 30000)
            if display_in_use(n):
                continue
            xvfb = subprocess.Popen(["Xvfb", f":{n}", "-screen", "0", "1600x1000x24", "-nolisten",
                                     "tcp"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            deadline = time.monotonic() + 10
            while xvfb.poll() is None and time.monotonic() < deadline:
                if lock_holder(n) == xvfb.pid and os.path.exists(f"/tmp/.X11-unix/X{n}"):
                    self.xvfb = xvfb
                    self.display = f":{n}"
                    return
                time.sleep(0.02)
            end_process(xvfb)
        raise AssertionError("no display could be had for Xvfb")

    def seed_runtime(self):
        """Links an installed runtime into the data folder, so the start skips
        the download. Sessions that test the installation pass install_runtime=False."""
        if not os.path.exists(os.path.join(RUNTIME_CACHE, "version")):
            raise AssertionError("runtime cache missing: run tests/e2e/runtime_fixture.sh first")
        data = os.path.join(self.home, ".local/share/com.calderwyn.agent")
        os.makedirs(data, exist_ok=True)
        os.symlink(RUNTIME_CACHE, os.path.join(data, "node"))

    def env(self, extra=None):
        env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": self.home,
            "XDG_RUNTIME_DIR": self.runtime_dir,
            "DISPLAY": self.display,
            "LANG": "C.UTF-8",
            "TREVANI_GATEWAY_PORT": str(self.gateway_port),
            "TREVANI_STANDIN_RECORD": self.record,
            "TREVANI_STANDIN_CONTROL": self.control,
            "QTWEBENGINE_CHROMIUM_FLAGS": "--disable-gpu",
            "QTWEBENGINE_REMOTE_DEBUGGING": f"127.0.0.1:{self.devtools_port}",
        }
        if os.geteuid() == 0:
            env["QTWEBENGINE_DISABLE_SANDBOX"] = "1"
        env.update(extra or {})
        return {k: v for k, v in env.items() if v is not None}

    # --- the app ----------------------------------------------------------
    def start_app(self, extra_env=None, binary="trevani", cwd=None):
        stderr = open(os.path.join(self.artifacts, f"stderr-{len(self.processes)}.txt"), "wb")
        proc = subprocess.Popen([os.path.join(BUILD_DIR, binary)], env=self.env(extra_env),
                                cwd=cwd or self.home, stdin=subprocess.DEVNULL,
                                stdout=stderr, stderr=stderr)
        proc.stderr_path = stderr.name
        self.processes.append(proc)
        return proc

    def scenario(self, data):
        path = os.path.join(self.root, f"scenario-{len(os.listdir(self.root))}.json")
        with open(path, "w") as f:
            json.dump(data, f)
        return path

    def stderr_text(self, proc):
        with open(proc.stderr_path, "rb") as f:
            return f.read().decode(errors="replace")

    def wait_exit(self, proc, timeout=30):
        try:
            return proc.wait(timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"app did not exit within {timeout}s")

    def end_gateways(self):
        """Ends stand-in gateways this session's apps left behind (by pid)."""
        try:
            out = subprocess.run(["ps", "-eo", "pid=,args="], capture_output=True, text=True).stdout
        except OSError:
            return
        for line in out.splitlines():
            pid, _, args = line.strip().partition(" ")
            if "gateway/main/cli.js" in args and self.home in self.proc_env(pid):
                try:
                    os.kill(int(pid), signal.SIGKILL)
                except (ProcessLookupError, ValueError):
                    pass

    @staticmethod
    def proc_env(pid):
        try:
            with open(f"/proc/{pid}/environ", "rb") as f:
                return f.read().decode(errors="replace")
        except OSError:
            return ""

    # --- the boot log -----------------------------------------------------
    @property
    def log_path(self):
        return os.path.join(self.home, ".trevani/logs/boot.log")

    def log_lines(self):
        """The texts of the boot log's lines, time stamps removed."""
        try:
            with open(self.log_path, encoding="utf-8", errors="replace") as f:
                raw = f.read().split("\n")
        except FileNotFoundError:
            return []
        return [line[20:] if len(line) >= 20 and line[4] == "-" and line[19] == " " else line
                for line in raw if line]

    def wait_log(self, text, timeout=60, exact=False):
        def found():
            return any((line == text) if exact else (text in line) for line in self.log_lines())
        return wait_for(found, timeout, f"boot log line {text!r}")

    # --- what the gateway saw ---------------------------------------------
    def gateway_requests(self):
        try:
            with open(self.record, encoding="utf-8") as f:
                return [json.loads(line) for line in f if line.strip()]
        except FileNotFoundError:
            return []

    def wait_request(self, predicate, timeout=30, what="gateway request"):
        return wait_for(lambda: next((r for r in self.gateway_requests() if predicate(r)), None),
                        timeout, what)

    def emit_control_line(self, data):
        """Makes the stand-in gateway write these bytes to its standard output."""
        with open(self.control, "ab") as f:
            f.write(data if isinstance(data, bytes) else data.encode())

    # --- windows ----------------------------------------------------------
    def xdotool(self, *args, check=True):
        result = subprocess.run(["xdotool", *args], env=self.env(), capture_output=True, text=True,
                                timeout=20)
        if check and result.returncode != 0:
            raise AssertionError(f"xdotool {args} failed: {result.stderr}")
        return result.stdout.strip()

    def windows_named(self, pattern):
        out = self.xdotool("search", "--onlyvisible", "--name", pattern, check=False)
        return [w for w in out.split() if w]

    def wait_window(self, pattern, timeout=30):
        return wait_for(lambda: (self.windows_named(pattern) or [None])[-1], timeout,
                        f"window {pattern!r}")

    def geometry(self, window):
        out = self.xdotool("getwindowgeometry", "--shell", window)
        values = dict(line.split("=", 1) for line in out.splitlines() if "=" in line)
        return int(values["WIDTH"]), int(values["HEIGHT"])

    def press(self, window, *keys):
        """Focuses the window, then types the keys into whatever has the focus."""
        self.xdotool("windowactivate", "--sync", window, check=False)
        self.xdotool("windowfocus", "--sync", window, check=False)
        self.xdotool("key", "--clearmodifiers", *keys)

    def screenshot(self, name):
        path = os.path.join(self.artifacts, name)
        subprocess.run(["import", "-window", "root", path], env=self.env(), check=True, timeout=30)
        return path

    def close_window(self, window):
        """A WM_DELETE_WINDOW request, as the title bar's close button sends."""
        code = ("import sys\nfrom Xlib import display, X, protocol\n"
                "d = display.Display()\nw = d.create_resource_object('window', int(sys.argv[1]))\n"
                "proto = d.intern_atom('WM_PROTOCOLS')\ndel_ = d.intern_atom('WM_DELETE_WINDOW')\n"
                "ev = protocol.event.ClientMessage(window=w, client_type=proto, data=(32, [del_, X.CurrentTime, 0, 0, 0]))\n"
                "w.send_event(ev)\nd.flush()\n")
        subprocess.run(["/usr/bin/python3", "-c", code, window], env=self.env(), check=True, timeout=20)

    # --- pages through the engine's DevTools protocol ---------------------
    def page_targets(self):
        try:
            with urllib.request.urlopen(f"http://127.0.0.1:{self.devtools_port}/json", timeout=5) as r:
                return [t for t in json.load(r) if t.get("type") == "page"]
        except OSError:
            return []

    def wait_page(self, predicate, timeout=30, what="page"):
        return wait_for(lambda: next((t for t in self.page_targets() if predicate(t)), None),
                        timeout, what, interval=0.2)

    def evaluate(self, target, expression):
        sys.path.insert(0, os.path.dirname(__file__))
        from ws_client import DevTools
        tools = DevTools(target["webSocketDebuggerUrl"])
        try:
            return tools.evaluate(expression)
        finally:
            tools.close()

    def wait_eval(self, predicate_target, expression, check, timeout=30, what="page value"):
        def probe():
            target = next((t for t in self.page_targets() if predicate_target(t)), None)
            if not target:
                return None
            try:
                value = self.evaluate(target, expression)
            except Exception:
                return None
            return (value,) if check(value) else None
        return wait_for(probe, timeout, what, interval=0.2)[0]


def main(tests):
    """Runs test functions in order; prints a line per test; exit code 1 on failure."""
    failed = 0
    for test in tests:
        start = time.monotonic()
        try:
            test()
            print(f"ok   {test.__name__} ({time.monotonic() - start:.1f}s)", flush=True)
        except Exception as e:  # noqa: BLE001 - report and go on
            failed += 1
            print(f"FAIL {test.__name__}: {e!r}", flush=True)
            import traceback
            traceback.print_exc()
    sys.exit(1 if failed else 0)
