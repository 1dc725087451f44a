"""The gateway port guard as a user meets it: a taken port stops the start at a
warning dialog that lists who holds it; leaving ends the app with 0, force-closing
ends the holders and the start goes on; a free default port is only logged."""

import fcntl
import os
import re
import socket
import stat
import subprocess
import sys
import time

from harness import Session, end_process, has_ended, main, wait_for

SILENT = {"ready_line": None}  # a gateway that never says it is ready: the boot window stays

# A holder of the test's own: a separate process, so that force-close can end it.
LISTENER = """
import socket, sys, time
s = socket.socket()
s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(("127.0.0.1", int(sys.argv[1])))
s.listen(4)
print("listening", flush=True)
time.sleep(300)
"""


def hold_port(port):
    proc = subprocess.Popen([sys.executable, "-c", LISTENER, str(port)], stdout=subprocess.PIPE,
                            stdin=subprocess.DEVNULL)
    line = proc.stdout.readline()
    if line.strip() != b"listening":
        end_process(proc)
        raise AssertionError(f"holder did not listen on {port}")
    return proc


def port_is_free(port):
    with socket.socket() as s:
        s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        try:
            s.bind(("127.0.0.1", port))
            s.listen(1)
            return True
        except OSError:
            return False


def command_name(pid):
    out = subprocess.run(["ps", "-p", str(pid), "-o", "ucomm="], capture_output=True, text=True,
                         timeout=10).stdout
    return out.strip()


def dialog_of(session, app, timeout=30):
    """The window of this app process titled "澄屿" that is not the boot or main window."""
    def find():
        out = session.xdotool("search", "--all", "--onlyvisible", "--pid", str(app.pid), "--name",
                              "^澄屿$", check=False)
        return next((w for w in out.split() if session.geometry(w) != (1320, 880)), None)
    return wait_for(find, timeout, "the port dialog")


# Qt names every widget it hands to accessibility in this logging category; a
# message box's text is the name of its label "qt_msgbox_label".
QT_A11Y_LOG = {"QT_LOGGING_RULES": "qt.accessibility.cache=true"}
A11Y_ENTRY = re.compile(r'name="((?:[^"\\]|\\.)*)" role=(\w+)[^\n]*? obj=(\w+)\(0x[0-9a-f]+'
                        r'(?:, name = "(\w*)")?')


def unquote(text):
    """Undoes QDebug's quoting of a string."""
    simple = {"n": "\n", "t": "\t", "r": "\r", '"': '"', "\\": "\\"}
    return re.sub(r"\\(u[0-9a-fA-F]{4}|x[0-9a-fA-F]+|.)",
                  lambda m: simple.get(m.group(1), m.group(1)) if len(m.group(1)) == 1
                  else chr(int(m.group(1)[1:], 16)), text)


def dialog_parts(session, app):
    """What the app's message box shows: its title, its text and its buttons."""
    def parts():
        found = {"title": None, "text": None, "buttons": []}
        for name, role, kind, object_name in A11Y_ENTRY.findall(session.stderr_text(app)):
            name = unquote(name)
            if kind == "QMessageBox":
                found["title"] = name
            elif object_name == "qt_msgbox_label":
                found["text"] = name
            elif kind == "QPushButton" and name not in found["buttons"]:
                found["buttons"].append(name)
        return found if found["text"] is not None and len(found["buttons"]) == 2 else None
    return wait_for(parts, 20, "the dialog's widgets in the accessibility log")


def after(lines, first):
    """The lines from the last occurrence of first on."""
    at = len(lines) - 1 - lines[::-1].index(first)
    return lines[at:]


# 8787 is shared by every checkout on this machine: the tests that need it take
# this lock first, and wait (bounded) for the port to be free.
DEFAULT_PORT = 8787
DEFAULT_PORT_LOCK = "/tmp/trevani-e2e-default-port.lock"


def take_default_port(timeout=180):
    """The held lock file once 8787 is free for this test alone; None (after
    saying why) when it stays taken."""
    lock = open(DEFAULT_PORT_LOCK, "a")
    deadline = time.monotonic() + timeout
    while True:
        try:
            fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
            break
        except BlockingIOError:
            if time.monotonic() > deadline:
                lock.close()
                print(f"skip: another test kept {DEFAULT_PORT_LOCK} for {timeout}s")
                return None
            time.sleep(0.2)
    while not port_is_free(DEFAULT_PORT):
        if time.monotonic() > deadline:
            lock.close()
            print(f"skip: {DEFAULT_PORT} is taken by something outside these tests")
            return None
        time.sleep(0.5)
    return lock


def gateway_pids(session):
    return [int(l.split()[1]) for l in session.log_lines() if l.startswith("网关进程 ")]


def children_of(pid):
    out = subprocess.run(["ps", "--ppid", str(pid), "-o", "pid="], capture_output=True, text=True,
                         timeout=10).stdout
    return [int(p) for p in out.split()]


def parent_of(pid):
    with open(f"/proc/{pid}/stat") as f:
        return int(f.read().rsplit(")", 1)[1].split()[1])


def test_leaving_the_dialog_ends_with_zero():
    for how in ("Escape", "close"):
        with Session(f"port-leave-{how.lower()}") as s:
            port = s.gateway_port
            holder = hold_port(port)
            try:
                app = s.start_app({"TREVANI_STANDIN_SCENARIO": s.scenario(SILENT), **QT_A11Y_LOG})
                s.wait_log(f"端口 {port} 已被占用", exact=True)
                dialog = dialog_of(s, app)
                shown = dialog_parts(s, app)
                assert shown == {"title": "澄屿",
                                 "text": f"端口 {port} 已被占用：\n{holder.pid} {command_name(holder.pid)}",
                                 "buttons": ["强制关闭", "退出"]}, shown
                s.screenshot(f"port-dialog-{how.lower()}.png")
                assert app.poll() is None, "the start must wait for the answer"
                if how == "Escape":
                    s.press(dialog, "Escape")
                else:
                    s.close_window(dialog)
                assert s.wait_exit(app) == 0
                time.sleep(0.3)  # anything written late would show now
                assert after(s.log_lines(), f"检查端口 {port}") == \
                    [f"检查端口 {port}", f"端口 {port} 已被占用"], s.log_lines()
                assert holder.poll() is None, "leaving must not end the holder"
            finally:
                end_process(holder)


def test_force_close_ends_the_holder_and_goes_on():
    with Session("port-force-close") as s:
        port = s.gateway_port
        holder = hold_port(port)
        try:
            marker_free = subprocess.run(["ps", "-p", str(os.getpid()), "-o", "args="],
                                         capture_output=True, text=True).stdout
            assert "Trevani" not in marker_free and "澄屿" not in marker_free, \
                "the test's own command line would make force-close end the test"
            app = s.start_app({"TREVANI_STANDIN_SCENARIO": s.scenario(SILENT)})
            dialog = dialog_of(s, app)
            s.press(dialog, "Return")
            assert holder.wait(20) == -9, "the holder must be ended with SIGKILL"
            s.wait_log("打开启动窗口")
            window = s.wait_window("^澄屿$")
            assert s.geometry(window) == (1320, 880)
            lines = after(s.log_lines(), f"检查端口 {port}")
            assert lines[:4] == [f"检查端口 {port}", f"端口 {port} 已被占用", f"端口 {port} 可用",
                                 "打开启动窗口"], lines
            assert app.poll() is None
        finally:
            end_process(holder)


def test_default_port_free_is_only_logged():
    lock = take_default_port()
    if lock is None:
        return
    with lock, Session("port-default") as s:
        app = s.start_app({"TREVANI_GATEWAY_PORT": None,
                           "TREVANI_STANDIN_SCENARIO": s.scenario(SILENT)})
        s.wait_log("打开启动窗口")
        lines = s.log_lines()
        port_lines = [l for l in lines if "端口" in l and not l.startswith("网关")]
        assert port_lines == ["检查端口 8787", "端口 8787 可用"], lines
        assert lines[3:6] == ["检查端口 8787", "端口 8787 可用", "打开启动窗口"], lines
        window = s.wait_window("^澄屿$")
        assert s.geometry(window) == (1320, 880)
        assert len(s.windows_named("^澄屿$")) == 1, "no dialog beside the boot window"
        assert app.poll() is None


def test_second_copy_meets_the_first_copys_gateway():
    with Session("port-second-copy") as s:
        port = s.gateway_port
        first = s.start_app()
        s.wait_log("网关就绪 ")
        gateway = next(int(l.split()[1]) for l in s.log_lines() if l.startswith("网关进程 "))
        second = s.start_app(QT_A11Y_LOG)
        dialog = dialog_of(s, second)
        shown = dialog_parts(s, second)
        # The first copy's gateway is this program's own: node on its gateway script.
        assert shown["text"] == f"端口 {port} 已被占用：\n{gateway} 澄屿", shown
        s.press(dialog, "Escape")
        assert s.wait_exit(second) == 0
        assert first.poll() is None, "the first copy must go on"


def test_force_close_ends_the_other_copy_and_its_gateway():
    lock = take_default_port()
    if lock is None:
        return
    with lock, Session("port-other-copy") as s:
        default = {"TREVANI_GATEWAY_PORT": None}
        first = s.start_app(default)
        s.wait_log("网关就绪 ")
        s.wait_log("打开主窗口 ")
        [gateway] = gateway_pids(s)
        assert parent_of(gateway) == first.pid
        second = s.start_app({**default, **QT_A11Y_LOG})
        dialog = dialog_of(s, second)
        shown = dialog_parts(s, second)
        assert shown["text"] == f"端口 {DEFAULT_PORT} 已被占用：\n{gateway} 澄屿", shown
        engine_helpers = [pid for pid in children_of(first.pid) if pid != gateway]
        s.press(dialog, "Return")

        assert first.wait(20) == -9, "the first copy must be ended with its gateway"
        wait_for(lambda: has_ended(gateway), 20, "the first copy's gateway to end")
        wait_for(lambda: all(has_ended(pid) for pid in engine_helpers), 20,
                 "the first copy's engine helpers to end")
        wait_for(lambda: sum(1 for l in s.log_lines() if l.startswith("打开主窗口 ")) == 2, 60,
                 "the second copy's main window")
        lines = after(s.log_lines(), f"检查端口 {DEFAULT_PORT}")
        assert lines[:4] == [f"检查端口 {DEFAULT_PORT}", f"端口 {DEFAULT_PORT} 已被占用",
                             f"端口 {DEFAULT_PORT} 可用", "打开启动窗口"], lines
        assert any(l.startswith("打开主窗口 ") for l in lines), lines
        [_, own_gateway] = gateway_pids(s)
        assert parent_of(own_gateway) == second.pid, "the second copy runs a gateway of its own"
        wait_for(lambda: s.xdotool("search", "--onlyvisible", "--pid", str(second.pid),
                                   "--name", "^Trevani Mode$", check=False), 30,
                 "the second copy's main window on the gateway's mode page")
        time.sleep(1)
        assert second.poll() is None, "the second copy must go on, not hand over"


SLOW_TO_LISTEN = {"before_ready": ["starting"], "line_interval_ms": 1500}


def test_two_copies_started_together_leave_one():
    with Session("two-copies") as s:
        for attempt in range(6):
            scenario = {"TREVANI_STANDIN_SCENARIO": s.scenario(SLOW_TO_LISTEN)}
            pair = [s.start_app(scenario), s.start_app(scenario)]
            pids = {p.pid for p in pair}

            def starts():
                return [r for r in s.gateway_requests()
                        if r.get("event") == "start" and r.get("ppid") in pids]

            def settled():
                assert len(starts()) <= 1, f"attempt {attempt}: both copies started a gateway"
                ended = [p for p in pair if p.poll() is not None]
                return len(ended) == 1 and len(starts()) == 1
            wait_for(settled, 40, f"attempt {attempt}: one copy to hand over, one gateway")
            [loser] = [p for p in pair if p.poll() is not None]
            [winner] = [p for p in pair if p.poll() is None]
            assert loser.returncode == 0, f"attempt {attempt}: exit {loser.returncode}"
            gateway = starts()[0]["pid"]
            assert starts()[0]["ppid"] == winner.pid
            wait_for(lambda: sum(1 for l in s.log_lines() if l.startswith("网关就绪 ")) == attempt + 1,
                     30, f"attempt {attempt}: the gateway to be ready")
            time.sleep(0.5)
            assert len(starts()) == 1 and winner.poll() is None, f"attempt {attempt}"
            end_process(winner)
            wait_for(lambda: has_ended(gateway), 20, f"attempt {attempt}: the gateway to end")


# A local socket that records who connects; its files are planted as another
# user's, where a copy of the app might look for the running one.
PLANTED = """
import os, socket, sys, select
servers = []
for path in sys.argv[2:]:
    s = socket.socket(socket.AF_UNIX)
    s.bind(path)
    os.chown(path, int(sys.argv[1]), int(sys.argv[1]))
    os.chmod(path, 0o777)
    s.listen(8)
    servers.append(s)
print("listening", flush=True)
while True:
    ready, _, _ = select.select(servers, [], [])
    for s in ready:
        s.accept()
        print("connected", flush=True)
"""
SOMEONE_ELSE = 4242
IDENTIFIER = "com.calderwyn.agent"


def test_without_runtime_folder_nothing_planted_is_used():
    if os.geteuid() != 0:
        print("skip: planting another user's files needs root")
        return
    with Session("instance") as s:  # a short path: a socket's must fit in 107 bytes
        tmp = os.path.join(s.root, "tmp")
        os.makedirs(tmp)
        os.chmod(tmp, 0o1777)  # shared, like /tmp
        uid = os.geteuid()
        planted_dir = os.path.join(tmp, f"{IDENTIFIER}-{uid}")
        os.makedirs(planted_dir)
        os.chown(planted_dir, SOMEONE_ELSE, SOMEONE_ELSE)
        os.chmod(planted_dir, 0o777)
        sockets = [os.path.join(tmp, f"{IDENTIFIER}-{uid}.instance"),  # a fixed shared name
                   os.path.join(planted_dir, "instance")]
        planted = subprocess.Popen([sys.executable, "-c", PLANTED, str(SOMEONE_ELSE), *sockets],
                                   stdout=subprocess.PIPE, stdin=subprocess.DEVNULL)
        try:
            assert planted.stdout.readline().strip() == b"listening"
            # A gateway that does not listen yet: the second copy passes the port guard.
            env = {"XDG_RUNTIME_DIR": None, "TMPDIR": tmp, "TREVANI_STANDIN_SCENARIO":
                   s.scenario({"before_ready": ["starting"], "line_interval_ms": 60000})}
            first = s.start_app(env)
            wait_for(lambda: first.poll() is not None or "打开启动窗口" in s.log_lines(), 60,
                     "the boot window")
            time.sleep(1)
            assert first.poll() is None, \
                f"exit {first.returncode}: handed over to a socket another user planted?"
            private = os.path.join(s.home, ".local/share", IDENTIFIER, "run")
            info = os.lstat(private)
            assert (info.st_uid, info.st_mode & 0o7777) == (uid, 0o700), oct(info.st_mode)
            assert stat.S_ISSOCK(os.lstat(os.path.join(private, "instance")).st_mode)
            assert os.stat(planted_dir).st_uid == SOMEONE_ELSE and \
                os.stat(planted_dir).st_mode & 0o777 == 0o777, "the planted folder is left alone"

            second = s.start_app(env)
            assert s.wait_exit(second) == 0, "a second copy finds the first in the same folder"
            assert first.poll() is None
        finally:
            end_process(planted)
        assert planted.stdout.read() == b"", "nobody may connect to the planted sockets"


if __name__ == "__main__":
    main([test_leaving_the_dialog_ends_with_zero, test_force_close_ends_the_holder_and_goes_on,
          test_default_port_free_is_only_logged, test_second_copy_meets_the_first_copys_gateway,
          test_force_close_ends_the_other_copy_and_its_gateway,
          test_two_copies_started_together_leave_one,
          test_without_runtime_folder_nothing_planted_is_used])
