"""Self-update as a user meets it, against a local HTTPS update service of this
test's own: the test build trusts the test CA (TREVANI_UPDATE_CA_FILE) and the
test release key (TREVANI_UPDATE_PUBKEY), made by scripts/test-keys.sh; the
releases are made with scripts/release.sh. The app runs from the folder that
`cmake --install` makes, or from a copy of it, which the update replaces."""

import base64
import copy
import http.server
import json
import os
import re
import select
import shutil
import signal
import ssl
import stat
import subprocess
import sys
import tarfile
import tempfile
import threading
import time

from harness import BUILD_DIR, SOURCE_DIR, Session, end_process, main, wait_for
from ws_client import WebSocket

KEYS = os.path.join(BUILD_DIR, "test-keys")
NEW_VERSION = "2.1.0"
PACKAGE = f"trevani-{NEW_VERSION}-linux-x86_64.tar.gz"
CONSENT = f"^发现新版本 {NEW_VERSION}$"
UPDATE_PAGE = f"trevani://app.invalid/update.html?version={NEW_VERSION}"

# Wraps the update page's hook so that every state the flow sends is kept.
RECORDER = """
(() => {
  window.__states = [];
  let hook;
  Object.defineProperty(window, 'trevaniUpdate', {
    configurable: true,
    set(f) { hook = f; },
    get() {
      return hook && (s => {
        window.__states.push(s);
        if (window.trevaniTestState)
          window.trevaniTestState(JSON.stringify({index: window.__states.length - 1, state: s}));
        return hook(s);
      });
    },
  });
})();
"""


def cmake_cache(name):
    with open(os.path.join(BUILD_DIR, "CMakeCache.txt"), encoding="utf-8") as f:
        for line in f:
            if line.startswith(name + ":"):
                return line.split("=", 1)[1].strip()
    return ""


def run(*args, env=None):
    result = subprocess.run(list(args), capture_output=True, text=True, timeout=120,
                            env={**os.environ, **(env or {})})
    if result.returncode != 0:
        raise AssertionError(f"{args[0]} failed: {result.stderr}")
    return result.stdout


def listing(folder):
    """Every path below folder with its size (links with their target)."""
    out = []
    for base, dirs, files in os.walk(folder):
        for name in sorted(dirs + files):
            path = os.path.join(base, name)
            rel = os.path.relpath(path, folder)
            if os.path.islink(path):
                out.append(f"{rel} -> {os.readlink(path)}")
            elif os.path.isfile(path):
                out.append(f"{rel} {os.path.getsize(path)}")
    return sorted(out)


def modes(folder):
    """The permission bits of folder and of everything below it but links."""
    out = {".": stat.S_IMODE(os.stat(folder).st_mode)}
    for base, dirs, files in os.walk(folder):
        for name in dirs + files:
            path = os.path.join(base, name)
            if not os.path.islink(path):
                out[os.path.relpath(path, folder)] = stat.S_IMODE(os.lstat(path).st_mode)
    return out


def cmake_install(prefix):
    """The README's install; the app folder it makes."""
    run("cmake", "--install", BUILD_DIR, "--prefix", prefix)
    return os.path.join(prefix, "lib", "trevani")


def add_to_install_list(folder, *names):
    with open(os.path.join(folder, "installed-files.txt"), "a", encoding="utf-8") as f:
        f.writelines(name + "\n" for name in names)


def pack_and_sign(folder, out):
    """A package of folder as it is (modes and all), and its signature in the manifest's form."""
    run("tar", "-C", folder, "--owner=0", "--group=0", "-czf", out, ".")
    run("minisign", "-S", "-s", os.path.join(KEYS, "minisign.key"), "-m", out, "-x", out + ".minisig",
        "-t", f"version:{NEW_VERSION}")
    with open(out, "rb") as f:
        package = f.read()
    with open(out + ".minisig", "rb") as f:
        return package, base64.b64encode(f.read()).decode()


def leftovers(app_dir):
    return [app_dir + suffix for suffix in (".update-new", ".update-old", ".update-download")
            if os.path.exists(app_dir + suffix)]


class Release:
    """The installed app folder (this build, installed as the README says) and
    release 2.1.0 (the same install plus a marker file). The release made by
    scripts/release.sh packs normalised modes; the package the service offers
    is packed as the folder is, every mode 0777, and signed with the test
    release key."""

    def __init__(self, root, port):
        self.root = root
        self.installed = cmake_install(os.path.join(root, "installed-prefix"))
        self.new = os.path.join(root, "new")
        shutil.copytree(self.installed, self.new, symlinks=True)
        with open(os.path.join(self.new, "MARKER"), "wb") as f:
            f.write(b"release 2.1.0\n")
        # Many small incompressible files: installing takes a moment in which the page
        # can show "正在安装" before the restart, while the package stays small, so
        # that the one script per received chunk does not queue up behind the download.
        bulk = os.path.join(self.new, "bulk")
        os.makedirs(bulk)
        for i in range(3000):
            with open(os.path.join(bulk, f"{i:04}"), "wb") as f:
                f.write(os.urandom(700))
        add_to_install_list(self.new, "MARKER", "bulk")
        for base, dirs, files in os.walk(self.new):
            for name in dirs + files:
                os.chmod(os.path.join(base, name), 0o777)
        os.chmod(self.new, 0o777)
        out = os.path.join(root, "out")
        run("bash", os.path.join(SOURCE_DIR, "scripts/release.sh"), self.new, NEW_VERSION,
            os.path.join(KEYS, "minisign.key"), f"https://127.0.0.1:{port}/files", out,
            env={"RELEASE_NOTES": "  修复若干问题\n"})
        with open(os.path.join(out, "latest.json"), encoding="utf-8") as f:
            self.manifest = json.load(f)
        with tarfile.open(os.path.join(out, PACKAGE)) as packed:
            loose = [(m.name, oct(m.mode), m.uid) for m in packed.getmembers()
                     if not m.issym() and (m.mode & 0o022 or m.uid != 0)]
        assert loose == [], loose
        self.package_path = os.path.join(root, "loose", PACKAGE)
        os.makedirs(os.path.dirname(self.package_path))
        self.package, signature = pack_and_sign(self.new, self.package_path)
        self.manifest = self.manifest_with(signature)

    def signature(self, comment, key=None, of=None):
        """The manifest form (base64 of the signature file) of a fresh signature."""
        sig = os.path.join(self.root, "alt.minisig")
        run("minisign", "-S", "-s", key or os.path.join(KEYS, "minisign.key"),
            "-m", of or self.package_path, "-x", sig, "-t", comment)
        with open(sig, "rb") as f:
            return base64.b64encode(f.read()).decode()

    def manifest_with(self, signature):
        manifest = copy.deepcopy(self.manifest)
        manifest["platforms"]["linux-x86_64"]["signature"] = signature
        return manifest

    def install_copy(self, session):
        app_dir = os.path.join(session.root, "app")
        shutil.copytree(self.installed, app_dir, symlinks=True)
        return app_dir


class UpdateService(http.server.ThreadingHTTPServer):
    """HTTPS on 127.0.0.1 with the test CA's server certificate. The package
    goes out in pieces: trickle (20 pieces over 2 s), truncated (the first half
    of those, then the connection closes), slow (4 KiB every half second, past the 15 s limit)."""

    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, port, release):
        super().__init__(("127.0.0.1", port), UpdateHandler)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(os.path.join(KEYS, "server.pem"), os.path.join(KEYS, "server.key"))
        self.context = context
        self.socket = context.wrap_socket(self.socket, server_side=True)
        self.release = release
        self.manifest = release.manifest
        self.package = release.package
        self.mode = "trickle"
        self.requests = []
        self.package_gate = threading.Event()
        self.package_gate.set()
        self.thread = threading.Thread(target=self.serve_forever, daemon=True)
        self.thread.start()

    def use_certificate(self, cert, key):
        """Later connections are answered with this certificate."""
        self.context.load_cert_chain(cert, key)

    def offer(self, manifest, mode="trickle", package=None, hold_package=False):
        """hold_package: the package waits (up to 30 s) for release_package()."""
        self.manifest, self.mode, self.requests = manifest, mode, []
        self.package = package or self.release.package
        if hold_package:
            self.package_gate.clear()
        else:
            self.package_gate.set()

    def release_package(self):
        self.package_gate.set()

    def stop(self):
        self.shutdown()
        self.server_close()


class UpdateHandler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_GET(self):
        service = self.server
        service.requests.append(self.path)
        if self.path.startswith("/download/linux/x86_64/latest.json"):
            self.answer(json.dumps(service.manifest, ensure_ascii=False).encode(), "application/json")
        elif self.path == "/files/" + PACKAGE:
            service.package_gate.wait(30)
            self.send_package(service.package, service.mode)
        else:
            self.answer(b"not here", "text/plain", 404)

    def answer(self, body, kind, status=200):
        self.send_response(status)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(body)
        self.close_connection = True

    def send_package(self, body, mode):
        self.send_response(200)
        self.send_header("Content-Type", "application/gzip")
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Connection", "close")
        self.end_headers()
        self.close_connection = True
        try:
            piece = len(body) // 20 + 1 if mode != "slow" else 4096
            pause = 0.1 if mode != "slow" else 0.5
            end = len(body) // 2 if mode == "truncated" else len(body)
            deadline = time.monotonic() + 40
            for at in range(0, end, piece):
                if time.monotonic() > deadline:
                    return
                self.wfile.write(body[at:min(at + piece, end)])
                self.wfile.flush()
                time.sleep(pause)
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
            pass


class StateRecorder:
    """The update states the flow sends to the main window, as they happen: a
    script of the test's own, added through DevTools before the update page
    loads, wraps the page's hook and reports each state through a DevTools
    binding, so that even the states just before a restart arrive; the page's
    own list, read now and then, fills in what the binding missed. A dropped
    connection is opened again on the update page."""

    def __init__(self, session):
        self.session = session
        self.ws = None
        self.next_id = 0
        self.seen = {}  # position in the page's list -> state
        targets = wait_for(lambda: (lambda t: t if len(t) == 1 else None)(session.page_targets()),
                           30, "the main window alone")
        self.attach(targets[0], first=True)

    def attach(self, target, first=False):
        self.ws = WebSocket(target["webSocketDebuggerUrl"], timeout=5)
        self.call("Runtime.enable")
        self.call("Runtime.addBinding", name="trevaniTestState")
        if first:
            self.call("Page.enable")
            self.call("Page.addScriptToEvaluateOnNewDocument", source=RECORDER)
        else:
            self.read_page_list()

    @property
    def states(self):
        """The states in order, up to the first one not seen."""
        out = []
        while len(out) in self.seen:
            out.append(self.seen[len(out)])
        return out

    def read_page_list(self):
        listed = json.loads(self.evaluate("JSON.stringify(window.__states || [])") or "[]")
        self.seen.update(enumerate(listed))

    def call(self, method, **params):
        self.next_id += 1
        self.ws.send(json.dumps({"id": self.next_id, "method": method, "params": params}))
        while True:
            message = json.loads(self.ws.receive())
            self.take(message)
            if message.get("id") == self.next_id:
                return message

    def evaluate(self, expression):
        answer = self.call("Runtime.evaluate", expression=expression, returnByValue=True)
        return answer.get("result", {}).get("result", {}).get("value")

    def take(self, message):
        params = message.get("params", {})
        if message.get("method") == "Runtime.bindingCalled" and params.get("name") == "trevaniTestState":
            report = json.loads(params["payload"])
            self.seen[report["index"]] = report["state"]

    def pump(self, seconds):
        """Takes the events that arrive within seconds; reconnects once the connection drops."""
        if self.ws is None:
            target = next((t for t in self.session.page_targets() if "update.html" in t["url"]), None)
            if target:
                try:
                    self.attach(target)
                except (ConnectionError, OSError, ValueError):
                    self.close()
            return
        deadline = time.monotonic() + seconds
        try:
            self.read_page_list()
            while time.monotonic() < deadline:
                if not self.ws.buffer:
                    ready, _, _ = select.select([self.ws.sock], [], [], max(0.0, deadline - time.monotonic()))
                    if not ready:
                        return
                self.take(json.loads(self.ws.receive()))
        except (ConnectionError, OSError, ValueError):
            self.close()

    def wait(self, check, timeout, what):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            self.pump(0.1)
            if check(self.states):
                return self.states
        raise AssertionError(f"timed out after {timeout}s waiting for {what}; states {self.states}")

    def update_page_ready(self):
        self.pump(0.1)
        try:
            return self.ws is not None and self.evaluate("typeof window.trevaniUpdate") == "function"
        except (ConnectionError, OSError, ValueError):
            self.close()
            return False

    def page_text(self):
        return self.evaluate("[document.getElementById('status').textContent,"
                             " !!document.getElementById('spin'), location.href]")

    def close(self):
        if self.ws is not None:
            self.ws.close()
            self.ws = None


def error_lines(stderr):
    """The flow's "trevani: " lines; boot log lines, mirrored there too, carry a time stamp."""
    return [line for line in stderr.splitlines()
            if line.startswith("trevani: ") and not re.match(r"trevani: \d{4}-\d\d-\d\d ", line)]


def texts(states):
    return [s["text"] for s in states]


def check_progress(states):
    """Percentages rise to 100, then "正在安装"; nothing is done before that."""
    shown = texts(states)
    assert "正在安装" in shown, shown
    downloads = shown[: shown.index("正在安装")]
    assert downloads and all(t.startswith("正在下载 ") and t.endswith("%") for t in downloads), shown
    numbers = [int(t[len("正在下载 "):-1]) for t in downloads]
    assert numbers == sorted(numbers) and numbers[-1] == 100, numbers
    assert not any(s["done"] for s in states[: shown.index("正在安装") + 1]), states


def start_and_wait_for_consent(session, app_dir):
    app = session.start_app(binary=os.path.join(app_dir, "trevani"))
    dialog = session.wait_window(CONSENT, 60)
    return app, dialog


def test_declining_changes_nothing():
    with Session("update-decline") as s:
        service.offer(release.manifest)
        app_dir = release.install_copy(s)
        before = listing(app_dir)
        app, dialog = start_and_wait_for_consent(s, app_dir)
        s.screenshot("update-consent.png")
        s.press(dialog, "Escape")
        wait_for(lambda: not s.windows_named(CONSENT), 10, "the consent dialog to close")
        time.sleep(2)
        assert not any(p.startswith("/files/") for p in service.requests), service.requests
        assert [t for t in s.page_targets() if "update.html" in t["url"]] == []
        assert listing(app_dir) == before
        assert app.poll() is None
        assert error_lines(s.stderr_text(app)) == []


def test_update_installs_and_restarts():
    with Session("update-install") as s:
        service.offer(release.manifest)
        # Installed as the README says, started through the command link.
        prefix = os.path.join(s.root, "prefix")
        app_dir = cmake_install(prefix)
        app, dialog = start_and_wait_for_consent(s, os.path.join(prefix, "bin"))
        recorder = StateRecorder(s)
        s.press(dialog, "Return")
        recorder.wait(lambda st: len(st) > 3, 30, "the first progress texts")
        s.screenshot("update-progress.png")
        recorder.wait(lambda st: s.log_lines().count("进程启动") == 2, 60, "the restart")
        check_progress(recorder.states)
        assert not any(t.startswith("更新失败") for t in texts(recorder.states)), recorder.states

        # The same process, now running the swapped-in executable from the install folder.
        wait_for(lambda: s.log_lines().count("进程启动") == 2, 60, "the second start")
        assert app.poll() is None, s.stderr_text(app)
        assert os.readlink(f"/proc/{app.pid}/exe") == os.path.join(app_dir, "trevani")
        assert os.path.exists(os.path.join(app_dir, "MARKER"))
        assert listing(app_dir) == listing(release.new)
        assert leftovers(app_dir) == []
        # The package's 0777 modes are not the install's: nothing is writable by others.
        written = modes(app_dir)
        assert all(m in (0o755, 0o644) for m in written.values()), written
        assert written["."] == 0o755 and written["trevani"] == 0o755, written
        # It got past the single-instance guard and the port guard to its main window:
        # the same build checks again and is offered the release again.
        again = s.wait_window(CONSENT, 60)
        s.screenshot("update-restarted.png")
        s.press(again, "Escape")
        manifests = [p for p in service.requests if "latest.json" in p]
        assert manifests == ["/download/linux/x86_64/latest.json?v=2.0.0"] * 2, service.requests
        assert service.requests.count("/files/" + PACKAGE) == 1, service.requests
        assert error_lines(s.stderr_text(app)) == []
        recorder.close()


def test_install_killed_midway_still_starts():
    with Session("update-killed") as s:
        service.offer(release.manifest)
        app_dir = release.install_copy(s)
        old, new = listing(app_dir), listing(release.new)
        app, dialog = start_and_wait_for_consent(s, app_dir)
        recorder = StateRecorder(s)
        s.press(dialog, "Return")
        # One script per received chunk reaches the page; on a loaded machine they trail the download.
        recorder.wait(lambda st: "正在安装" in texts(st), 90, "the install")
        os.kill(app.pid, signal.SIGKILL)
        app.wait(10)
        recorder.close()
        s.end_gateways()
        assert listing(app_dir) in (old, new), "the install folder is half replaced"
        # The next start works and clears what the install left beside the folder.
        again, dialog = start_and_wait_for_consent(s, app_dir)
        wait_for(lambda: leftovers(app_dir) == [], 30, "the leftovers to go")
        assert listing(app_dir) in (old, new)
        assert again.poll() is None
        s.press(dialog, "Escape")


def make_certificate(folder, name, subject_alt_name, ca=None):
    """A key and certificate for subject_alt_name, signed by ca (cert, key) or by itself."""
    key, cert = os.path.join(folder, name + ".key"), os.path.join(folder, name + ".pem")
    ext = os.path.join(folder, name + ".ext")
    with open(ext, "w") as f:
        f.write(f"subjectAltName={subject_alt_name}\nbasicConstraints=CA:FALSE\n")
    if ca is None:
        run("openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
            "-subj", "/CN=127.0.0.1", "-addext", f"subjectAltName={subject_alt_name}",
            "-keyout", key, "-out", cert)
    else:
        csr = os.path.join(folder, name + ".csr")
        run("openssl", "req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=somewhere",
            "-keyout", key, "-out", csr)
        run("openssl", "x509", "-req", "-in", csr, "-CA", ca[0], "-CAkey", ca[1], "-CAcreateserial",
            "-CAserial", os.path.join(folder, "ca.srl"), "-days", "2", "-extfile", ext, "-out", cert)
    return cert, key


def test_untrusted_certificates_are_refused():
    folder = os.path.join(release.root, "certs")
    os.makedirs(folder, exist_ok=True)
    cases = [
        ("other-authority", make_certificate(folder, "self", "IP:127.0.0.1")),
        ("other-host", make_certificate(folder, "host", "DNS:updates.example",
                                          (os.path.join(KEYS, "ca.pem"), os.path.join(KEYS, "ca.key")))),
    ]
    try:
        for name, (cert, key) in cases:
            service.use_certificate(cert, key)
            service.offer(release.manifest)
            with Session(f"update-untrusted-{name}") as s:
                app_dir = release.install_copy(s)
                app = s.start_app(binary=os.path.join(app_dir, "trevani"))
                errors = wait_for(lambda: error_lines(s.stderr_text(app)), 60, f"the check error ({name})")
                assert len(errors) == 1 and errors[0].startswith("trevani: "), errors
                assert not s.windows_named(CONSENT), name
                assert service.requests == [], (name, service.requests)
                assert app.poll() is None
    finally:
        service.use_certificate(os.path.join(KEYS, "server.pem"), os.path.join(KEYS, "server.key"))


def check_failure_in_page(recorder, expected, installs_first, timeout):
    """The failure state the page got and shows; its text."""
    states = recorder.wait(lambda st: any(x["done"] for x in st), timeout, "the failure")
    last = states[-1]
    assert last["done"] is True and last["text"].startswith("更新失败："), states
    assert expected in last["text"], last
    if installs_first:
        check_progress(states[:-1])  # "正在安装" came before the check failed
    recorder.wait(lambda st: recorder.ws is not None, 10, "the update page")
    text, spinner, href = recorder.page_text()
    assert text == last["text"] and not spinner, (text, spinner)
    assert href == UPDATE_PAGE, href
    return last["text"]


def check_refusal_in_page(recorder, expected):
    """A refusal that came before the update page had loaded: the loaded page
    shows it as the final state, not the download it had been waiting for."""
    def shown():
        if not recorder.update_page_ready():
            return None
        text, spinner, href = recorder.page_text()
        return (text, spinner, href) if text == expected and not spinner else None

    try:
        _, _, href = wait_for(shown, 30, "the refusal in the update page")
    except AssertionError:
        raise AssertionError(f"the page shows {recorder.page_text() if recorder.ws else None}") from None
    assert href == UPDATE_PAGE, href
    states = recorder.states
    assert states and states[-1] == {"done": True, "text": expected}, states


def refused_update(name, manifest, mode, expected, installs_first=True, timeout=60,
                   package=None, make_app_dir=None, downloads=True):
    """The update fails with expected in its text (the whole text when it fails
    before the download), shown in the page and a dialog; the app folder (a
    copy of the install, or what make_app_dir makes) is as it was."""
    with Session(f"update-{name}") as s:
        # The failure is checked in the page, so the package waits for the page to load:
        # states the flow sends before that are lost.
        service.offer(manifest, mode, package, hold_package=downloads)
        app_dir = (make_app_dir or release.install_copy)(s)
        if callable(expected):
            expected = expected(app_dir)
        before = listing(app_dir)
        app, dialog = start_and_wait_for_consent(s, app_dir)
        recorder = StateRecorder(s)
        existing = set(s.windows_named("."))
        s.press(dialog, "Return")
        if downloads:
            wait_for(recorder.update_page_ready, 30, "the update page")
            service.release_package()
            text = check_failure_in_page(recorder, expected, installs_first, timeout)
        else:
            # Refused at once, mostly before the update page has loaded.
            text = expected
            assert text.startswith("更新失败："), text
        dialog = wait_for(lambda: next((w for w in s.windows_named("^澄屿$") if w not in existing), None),
                          30, "the failure dialog")
        if not downloads:
            assert not any(p.startswith("/files/") for p in service.requests), service.requests
        s.screenshot(f"update-{name}.png")
        s.press(dialog, "Return")
        wait_for(lambda: dialog not in s.windows_named("^澄屿$"), 10, "the failure dialog to close")
        if not downloads:
            check_refusal_in_page(recorder, text)
        assert app.poll() is None
        assert error_lines(s.stderr_text(app)) == ["trevani: " + text[len("更新失败："):]]
        assert listing(app_dir) == before, "the installed app changed"
        assert leftovers(app_dir) == []
        recorder.close()

        # The old app still starts.
        end_process(app)
        s.end_gateways()
        again, _ = start_and_wait_for_consent(s, app_dir)
        assert again.poll() is None


def test_folder_with_a_users_file_is_refused():
    def copy_beside_a_users_file(s):
        app_dir = release.install_copy(s)
        with open(os.path.join(app_dir, "thesis.odt"), "wb") as f:
            f.write(b"four years of work")
        return app_dir

    refused_update("users-file", release.manifest, "trickle",
                   lambda app_dir: f"更新失败：the app folder {app_dir} holds files that are not "
                                   "the app's, which an update would delete: thesis.odt",
                   installs_first=False, make_app_dir=copy_beside_a_users_file, downloads=False)


def test_build_folder_is_refused():
    # A stand-in for a build folder: the real one is this test's own build.
    def build_folder(s):
        app_dir = os.path.join(s.root, "build")
        os.makedirs(os.path.join(app_dir, "CMakeFiles"))
        shutil.copy2(os.path.join(BUILD_DIR, "trevani"), app_dir)
        shutil.copytree(os.path.join(BUILD_DIR, "gateway"), os.path.join(app_dir, "gateway"))
        shutil.copy2(os.path.join(BUILD_DIR, "CMakeCache.txt"), app_dir)
        return app_dir

    refused_update("build-folder", release.manifest, "trickle",
                   lambda app_dir: f"更新失败：the app folder {app_dir} was not made by an install "
                                   "(it has no installed-files.txt), so an update would replace "
                                   "everything in it",
                   installs_first=False, make_app_dir=build_folder, downloads=False)


def test_links_out_of_the_package_are_refused():
    # "s/../app.update-new" is the staging folder while the package is unpacked
    # beside the app folder "app"; after the swap the executable would lead out.
    folder = os.path.join(release.root, "links")
    shutil.rmtree(folder, ignore_errors=True)
    shutil.copytree(release.installed, folder, symlinks=True)
    os.rename(os.path.join(folder, "trevani"), os.path.join(folder, "payload"))
    os.symlink(".", os.path.join(folder, "s"))
    os.symlink("s/../app.update-new/payload", os.path.join(folder, "trevani"))
    add_to_install_list(folder, "payload", "s")
    package, signature = pack_and_sign(folder, os.path.join(release.root, "links.tar.gz"))
    refused_update("links", release.manifest_with(signature), "trickle",
                   "更新失败：the package holds a link that points outside it: trevani",
                   package=package)


def test_wrong_signature_is_refused():
    decoy = os.path.join(release.root, "decoy")
    with open(decoy, "w") as f:
        f.write("not the package")
    refused_update("wrong-signature",
                   release.manifest_with(release.signature(f"version:{NEW_VERSION}", of=decoy)),
                   "trickle", "the package does not match its signature")


def test_signature_by_another_key_is_refused():
    other = os.path.join(release.root, "other")
    run("minisign", "-G", "-W", "-f", "-p", other + ".pub", "-s", other + ".key")
    refused_update("other-key",
                   release.manifest_with(release.signature(f"version:{NEW_VERSION}", key=other + ".key")),
                   "trickle", "the package was signed with another key")


def test_signature_without_version_is_refused():
    refused_update("no-version", release.manifest_with(release.signature("release build")),
                   "trickle", "the signature does not state the version it is for")


def test_signature_for_another_version_is_refused():
    refused_update("other-version", release.manifest_with(release.signature("version:2.0.5")),
                   "trickle", f"the signature is for version 2.0.5, not {NEW_VERSION}")


def test_truncated_download_fails():
    refused_update("truncated", release.manifest, "truncated", "更新失败：", installs_first=False)


def test_download_slower_than_15_seconds_fails():
    start = time.monotonic()
    refused_update("slow", release.manifest, "slow", "timed out", installs_first=False, timeout=60)
    assert time.monotonic() - start > 15


if __name__ == "__main__":
    port = cmake_cache("TREVANI_TEST_UPDATE_PORT")
    ca_file = cmake_cache("TREVANI_UPDATE_CA_FILE")
    if not port or not ca_file or not os.path.exists(os.path.join(KEYS, "server.pem")):
        print("skipped: this build has no test update service "
              "(configure it as scripts/test.sh does)", flush=True)
        sys.exit(0)
    workdir = tempfile.mkdtemp(prefix="trevani-e2e-update-")
    try:
        release = Release(workdir, int(port))
        service = UpdateService(int(port), release)
        try:
            main([test_declining_changes_nothing, test_update_installs_and_restarts,
                  test_install_killed_midway_still_starts, test_folder_with_a_users_file_is_refused,
                  test_build_folder_is_refused, test_links_out_of_the_package_are_refused,
                  test_wrong_signature_is_refused, test_signature_by_another_key_is_refused,
                  test_signature_without_version_is_refused,
                  test_signature_for_another_version_is_refused, test_truncated_download_fails,
                  test_download_slower_than_15_seconds_fails, test_untrusted_certificates_are_refused])
        finally:
            service.stop()
    finally:
        shutil.rmtree(workdir, ignore_errors=True)
