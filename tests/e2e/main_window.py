"""The main window on the stand-in gateway's pages, for the end-to-end tests of
the mode selection and the control lines: start the app on the mode page, click
a link by its position, run script in the page, read what the pages and the
gateway reported.

    with Session("x") as s:
        main = MainWindow.start(s, {"choices": ["chat"]})
        main.click_link(0)
        main.wait_loaded(lambda e: "/chat?" in e["href"])
"""

import json
import os
import time

from harness import wait_for

LINK_HEIGHT = 56  # the stand-in's link blocks, stacked from the top of the page


class MainWindow:
    def __init__(self, session, app, window):
        self.s = session
        self.app = app
        self.window = window
        self.base = f"http://127.0.0.1:{session.gateway_port}"
        self._top = None
        self.target_id = None

    @classmethod
    def start(cls, session, scenario=None, title="Trevani Mode"):
        """Starts the app on a gateway with this scenario and waits for the main
        window showing the page of that title (the mode page by default)."""
        session.scenario_path = session.scenario(scenario or {})
        app = session.start_app({"TREVANI_STANDIN_SCENARIO": session.scenario_path})
        window = session.wait_window(f"^{title}$", 60)
        main = cls(session, app, window)
        main.wait_loaded(lambda e: e["title"] == title)
        main.target()
        return main

    def rewrite_scenario(self, scenario):
        """The stand-in reads answers and pages anew on every request."""
        tmp = self.s.scenario_path + ".new"
        with open(tmp, "w") as f:
            json.dump(scenario, f)
        os.replace(tmp, self.s.scenario_path)

    # --- the page --------------------------------------------------------
    def is_main(self, target):
        """The main window's web view: found on the gateway first, then by its id,
        which stays the same wherever the page goes."""
        if self.target_id is None and target["url"].startswith(self.base):
            self.target_id = target["id"]
        return target["id"] == self.target_id

    def target(self):
        return self.s.wait_page(self.is_main, 30, "the main page")

    def eval(self, expression):
        return self.s.evaluate(self.target(), expression)

    def wait_eval(self, expression, check, timeout=30, what="page value"):
        return self.s.wait_eval(self.is_main, expression, check, timeout, what)

    def href(self):
        return self.eval("location.href")

    def page_top(self):
        """Where the web view starts inside the window: the menu bar is above it."""
        if self._top is None:
            height = self.s.geometry(self.window)[1]
            self._top = height - self.eval("innerHeight")
        return self._top

    def click_at(self, x, y):
        """A real mouse click at a point of the page (CSS pixels, zoom 1)."""
        self.s.xdotool("mousemove", "--window", self.window, str(int(x)),
                       str(int(self.page_top() + y)), "click", "1")

    def click_link(self, n):
        """Clicks the n-th (from 0) of the stacked links at the top of the page."""
        self.click_at(300, LINK_HEIGHT * n + LINK_HEIGHT // 2)

    def click_element(self, element_id):
        box = self.eval(f"(function () {{ var r = document.getElementById({json.dumps(element_id)})"
                        ".getBoundingClientRect(); return [r.left, r.top, r.width, r.height]; })()")
        self.click_at(box[0] + min(box[2] / 2, 200), box[1] + box[3] / 2)

    def go(self, path):
        """Moves the page to a gateway path from inside the page (an ordinary navigation)."""
        count = len(self.events("loaded"))
        self.eval(f"location.href = {json.dumps(self.base + path)}; 1")
        return self.wait_loaded(lambda e: e["href"] == self.base + path, after=count)

    # --- what the gateway saw ----------------------------------------------
    def records(self, kind="request"):
        return [r for r in self.s.gateway_requests() if r.get("event") == kind]

    def requests(self, method=None, path_prefix=""):
        return [r for r in self.records() if (method is None or r["method"] == method)
                and r["path"].startswith(path_prefix)]

    def wait_requests(self, method, path_prefix, count=1, timeout=30):
        return wait_for(lambda: (lambda rs: rs if len(rs) >= count else None)(
            self.requests(method, path_prefix)), timeout,
            f"{count} × {method} {path_prefix}")

    def token(self):
        return next(r["token"] for r in self.s.gateway_requests() if r.get("event") == "start")

    def events(self, name):
        """The bodies of the pages' reports of this kind, in order."""
        return [json.loads(r["body"]) for r in self.requests("POST", f"/local/events/{name}")
                if r["path"] == f"/local/events/{name}"]

    def wait_event(self, name, predicate=lambda e: True, after=0, timeout=30):
        """The first report of this kind, past the first `after` ones, that fits."""
        return wait_for(lambda: next((e for e in self.events(name)[after:] if predicate(e)), None),
                        timeout, f"page report {name!r}")

    def wait_loaded(self, predicate, after=0, timeout=30):
        return self.wait_event("loaded", predicate, after, timeout)

    def stderr_lines(self):
        return self.s.stderr_text(self.app).splitlines()

    def wait_stderr(self, line, timeout=30):
        return wait_for(lambda: line in self.stderr_lines(), timeout, f"stderr line {line!r}")

    def quiet(self, seconds):
        """Waits and tells which requests (page reports aside) reached the gateway meanwhile."""
        before = len(self.records())
        time.sleep(seconds)
        return [r for r in self.records()[before:] if not r["path"].startswith("/local/events/")
                and r["path"] != "/favicon.ico"]

    def alive(self):
        return self.app.poll() is None
