"""Control-line latency of the real app: from the stand-in gateway writing
"trevani-refresh" to its standard output (the record's control entry, taken
just before the write) to the page's chat:refresh handler running (the page's
own Date.now() in its refresh report). Both clocks are the system clock.

Three runs of LINES lines each: paced (one line, then a pause), paced while a
mode selection waits on a gateway that never answers, and one burst written
at once. During the hanging selection the script round trip into the page is
timed as well, to show the event loop going on.

    BUILD_DIR=build SOURCE_DIR=. python3 bench/control_lines/drive.py [LINES] [PAUSE_MS]
"""

import json
import math
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.environ.get("SOURCE_DIR", "."), "tests/e2e"))
from harness import Session, wait_for  # noqa: E402
from main_window import MainWindow  # noqa: E402

LINES = int(sys.argv[1]) if len(sys.argv) > 1 else 1000
PAUSE_MS = float(sys.argv[2]) if len(sys.argv) > 2 else 10.0


def percentile(values, p):
    """Nearest rank."""
    ordered = sorted(values)
    return ordered[max(0, math.ceil(p / 100 * len(ordered)) - 1)]


def summary(name, values):
    return (f"{name:<28} n={len(values):<5} median {statistics.median(values):6.1f} ms   "
            f"p99 {percentile(values, 99):6.1f} ms   max {max(values):6.1f} ms")


def write_times(win):
    """One time per control line written to stdout, in order."""
    times = []
    for r in win.records("control"):
        if r.get("fd") == 1:
            times += [r["time_ms"]] * r["lines"]
    return times


def refresh_times(win):
    """count -> the page's time when its handler ran for the count-th refresh."""
    return {e["count"]: e["page_ms"] for e in win.events("refresh")}


def run_lines(s, win, count, pause_ms, burst=False):
    """Writes count refresh lines; returns their latencies in ms."""
    first_line = len(write_times(win))
    first_count = len(refresh_times(win)) + 1
    if burst:
        s.emit_control_line("trevani-refresh\n" * count)
    else:
        for _ in range(count):
            s.emit_control_line("trevani-refresh\n")
            time.sleep(pause_ms / 1000)
    wait_for(lambda: len(refresh_times(win)) >= first_count - 1 + count, 120, "the refreshes")
    written = write_times(win)[first_line:first_line + count]
    seen = refresh_times(win)
    assert len(written) == count, (len(written), count)
    return [seen[first_count + n] - written[n] for n in range(count)]


def main():
    with Session("bench-control-lines") as s:
        win = MainWindow.start(s, {"mode_answer": {"hang": True}})
        run_lines(s, win, 20, PAUSE_MS)  # warm-up
        paced = run_lines(s, win, LINES, PAUSE_MS)

        # A selection that the gateway never answers: select_app waits on the
        # blocking pool for up to 60 s while the lines go on.
        win.eval("location.href = 'https://select.trevani.invalid/start?app=chat'; 1")
        hung_since = win.wait_requests("POST", "/local/mode")[0]["time_ms"]
        round_trips = []
        for n in range(50):
            started = time.monotonic()
            assert win.eval(f"{n} + 1") == n + 1
            round_trips.append((time.monotonic() - started) * 1000)
        hanging = run_lines(s, win, LINES, PAUSE_MS)
        still_hanging = win.events("enter-failed") == []
        hang_span = (int(time.time() * 1000) - hung_since) / 1000

        burst = run_lines(s, win, LINES, 0, burst=True)
        burst_span = max(burst)

        print(f"lines per run {LINES}, pause {PAUSE_MS:g} ms between paced lines")
        print(summary("paced", paced))
        print(summary("paced, selection hanging", hanging))
        print(summary("script round trip, hanging", round_trips))
        print(summary("burst (queued behind others)", burst))
        print(f"burst of {LINES}: last handler ran {burst_span:.0f} ms after the write")
        print(f"selection still waiting after {hang_span:.1f} s: {still_hanging}")
        ok = (statistics.median(paced) <= 20 and percentile(paced, 99) <= 50
              and statistics.median(hanging) <= 20 and percentile(hanging, 99) <= 50
              and still_hanging)
        print("goal (median <= 20 ms, p99 <= 50 ms, not blocked by the hanging answer):",
              "met" if ok else "NOT met")
        with open(os.path.join(s.artifacts, "latencies.json"), "w") as f:
            json.dump({"paced": paced, "hanging": hanging, "burst": burst,
                       "round_trips": round_trips}, f)
        return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
