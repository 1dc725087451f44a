"""Serves the local Node.js mirror on 127.0.0.1 with Content-Length, at a
limited rate so that a test can watch the download's progress.
    mirror_server.py PORT FOLDER [BYTES_PER_SECOND]

A test may change how the next file is served (only the next one: a test that
dies half-way leaves the mirror as it was for the others):
    GET /__next?length=0&rate=N   without Content-Length (the body ends when the
                                  connection closes), at N bytes per second
Either query pair may be left out; the answer is 204."""

import http.server
import sys
import threading
import time
import urllib.parse
from functools import partial

CHUNK = 65536


class Handler(http.server.SimpleHTTPRequestHandler):
    rate = 0
    next_mode = None  # {"length": bool, "rate": int} for the next file served
    mode_lock = threading.Lock()
    mode = None

    def log_message(self, *args):
        pass

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        if url.path == "/__next":
            query = dict(urllib.parse.parse_qsl(url.query))
            with Handler.mode_lock:
                Handler.next_mode = {"length": query.get("length") != "0",
                                     "rate": int(query.get("rate", Handler.rate))}
            self.send_response(204)
            self.end_headers()
            return
        with Handler.mode_lock:
            self.mode, Handler.next_mode = Handler.next_mode, None
        super().do_GET()

    def send_header(self, keyword, value):
        # A body without its length: HTTP/1.0 ends it by closing the connection.
        if keyword.lower() == "content-length" and self.mode and not self.mode["length"]:
            return
        super().send_header(keyword, value)

    def copyfile(self, source, outputfile):
        rate = self.mode["rate"] if self.mode else self.rate
        while True:
            data = source.read(CHUNK)
            if not data:
                return
            outputfile.write(data)
            if rate:
                time.sleep(len(data) / rate)


def main():
    port, folder = int(sys.argv[1]), sys.argv[2]
    Handler.rate = int(sys.argv[3]) if len(sys.argv) > 3 else 0
    server = http.server.ThreadingHTTPServer(("127.0.0.1", port), partial(Handler, directory=folder))
    server.serve_forever()


if __name__ == "__main__":
    main()
