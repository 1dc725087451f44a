"""Start-up time and memory of the app against a bare Qt WebEngine window
(build/bench_bare_window) that starts the same gateway and shows the same page.

Time: from just before the process is spawned to the gateway's mode page
reporting "loaded" from its last script (the stand-in gateway records it with
its own Date.now(); both clocks are the system clock). The runtime is
installed (linked into a fresh HOME, as the end-to-end tests do).
Memory: PSS summed over the process tree (the program, the engine's helper
processes and the gateway under its Node.js), from /proc/<pid>/smaps_rollup,
2 s after the page has loaded.

Each run has its own Xvfb and HOME; runs alternate between the two programs
after one warm-up run of each, which is not counted.

    BUILD_DIR=build SOURCE_DIR=. python3 bench/startup/drive.py [RUNS]

BENCH_BARE_BACKEND=software draws the bare window with Qt Quick's software
backend too (QT_QUICK_BACKEND=software), which the app chooses itself where
there is no hardware OpenGL: the ratio is then the cost of the app's own steps.
"""

import glob
import json
import os
import signal
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.environ.get("SOURCE_DIR", "."), "tests/e2e"))
from harness import BUILD_DIR, Session, wait_for  # noqa: E402

RUNS = int(sys.argv[1]) if len(sys.argv) > 1 else 10
SETTLE_S = 2.0
NO_DEVTOOLS = {"QTWEBENGINE_REMOTE_DEBUGGING": None}
BARE_BACKEND = os.environ.get("BENCH_BARE_BACKEND")
BARE_ENV = dict(NO_DEVTOOLS, QT_QUICK_BACKEND=BARE_BACKEND)


def children_of():
    """ppid -> [pid] over every process."""
    tree = {}
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open(f"/proc/{name}/stat") as f:
                ppid = int(f.read().rsplit(")", 1)[1].split()[1])
        except (OSError, IndexError, ValueError):
            continue
        tree.setdefault(ppid, []).append(int(name))
    return tree


def process_tree(root):
    tree, out, todo = children_of(), [], [root]
    while todo:
        pid = todo.pop()
        out.append(pid)
        todo.extend(tree.get(pid, []))
    return out


def pss_kib(pid):
    try:
        with open(f"/proc/{pid}/smaps_rollup") as f:
            for line in f:
                if line.startswith("Pss:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def loaded_at(session, timeout=30):
    """Wall-clock ms of the mode page's first "loaded" report."""
    def find():
        for r in session.gateway_requests():
            if r.get("event") == "request" and r["path"] == "/local/events/loaded":
                if json.loads(r["body"])["href"].endswith("/local/mode"):
                    return r["time_ms"]
        return None
    return wait_for(find, timeout, "the mode page to load")


def start_bare(session):
    node = os.path.join(session.home, ".local/share/com.calderwyn.agent/node/bin/node")
    script = os.path.join(BUILD_DIR, "gateway/main/cli.js")
    log = open(os.path.join(session.artifacts, "bare-stderr.txt"), "wb")
    proc = subprocess.Popen([os.path.join(BUILD_DIR, "bench_bare_window"), node, script],
                            env=session.env(BARE_ENV), cwd=session.home,
                            stdin=subprocess.DEVNULL, stdout=log, stderr=log)
    session.processes.append(proc)
    return proc


def phases(session, start_ms):
    """Ms from the spawn to the gateway's start, its listening, the page request."""
    out = {}
    for r in session.gateway_requests():
        name = r.get("event")
        if name == "request":
            name = {"/local/settings": "settings", "/local/mode": "page"}.get(r["path"])
        if name and name not in out:
            out[name] = r["time_ms"] - start_ms
    return out


def one_run(kind):
    with Session(f"bench-startup-{kind}") as s:
        start = time.time()
        proc = s.start_app(NO_DEVTOOLS) if kind == "app" else start_bare(s)
        ms = loaded_at(s) - start * 1000
        marks = phases(s, start * 1000)
        time.sleep(SETTLE_S)
        pids = process_tree(proc.pid)
        pss = sum(pss_kib(p) for p in pids)
        for pid in reversed(pids):  # children first, then the program
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        proc.wait(10)
        return ms, pss / 1024, len(pids), marks


def measured_run(kind, attempts=3):
    """One run; a run whose page never loaded (say, a display that could not be
    reached) is said and done again."""
    for attempt in range(attempts):
        try:
            return one_run(kind)
        except AssertionError as e:
            print(f"{kind}: run failed ({e}); again", flush=True)
            if attempt == attempts - 1:
                raise
    return None


def graphics():
    """What decides the app's scene-graph backend, and the bare window's backend."""
    session = Session("bench-startup-graphics")
    env = session.env(NO_DEVTOOLS)
    session.close()
    flags = env.get("QTWEBENGINE_CHROMIUM_FLAGS", "")
    nodes = " ".join(glob.glob("/dev/dri/renderD*")) or "none"
    software_gl = env.get("LIBGL_ALWAYS_SOFTWARE", "(unset)")
    return (f"graphics: DRI render nodes {nodes}; LIBGL_ALWAYS_SOFTWARE {software_gl}; "
            f"engine flags {flags!r}; bare window's Qt Quick backend "
            f"{BARE_BACKEND or 'the default (OpenGL)'}")


def main():
    print(graphics(), flush=True)
    for kind in ("app", "bare"):
        measured_run(kind)  # warm-up
    results = {"app": [], "bare": []}
    for _ in range(RUNS):
        for kind in ("app", "bare"):
            results[kind].append(measured_run(kind))
    med = {k: (statistics.median(r[0] for r in v), statistics.median(r[1] for r in v),
               statistics.median(r[2] for r in v)) for k, v in results.items()}
    for kind, values in results.items():
        times = " ".join(f"{r[0]:.0f}" for r in values)
        print(f"{kind:<5} start to page loaded, ms: {times}")
        mems = " ".join(f"{r[1]:.0f}" for r in values)
        print(f"{kind:<5} PSS of the tree, MiB:     {mems}")
        for mark in ("start", "listening", "settings", "page"):
            got = [r[3][mark] for r in values if mark in r[3]]
            if got:
                print(f"{kind:<5}   median ms to the gateway's {mark:<10} {statistics.median(got):6.0f}")
    print(f"median start to page loaded: app {med['app'][0]:.0f} ms, bare {med['bare'][0]:.0f} ms, "
          f"ratio {med['app'][0] / med['bare'][0]:.2f}x (goal <= 1.25x)")
    print(f"median PSS of the tree: app {med['app'][1]:.1f} MiB ({med['app'][2]:.0f} processes), "
          f"bare {med['bare'][1]:.1f} MiB ({med['bare'][2]:.0f} processes), "
          f"ratio {med['app'][1] / med['bare'][1]:.2f}x (goal <= 1.05x)")


if __name__ == "__main__":
    main()
