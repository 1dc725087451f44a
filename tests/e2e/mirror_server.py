"""Serves the local Node.js mirror on 127.0.0.1 with Content-Length, at a
limited rate so that a test can watch the download's progress.
    mirror_server.py PORT FOLDER [BYTES_PER_SECOND]"""

import http.server
import os
import sys
import time
from functools import partial

CHUNK = 65536


class Handler(http.server.SimpleHTTPRequestHandler):
    rate = 0

    def log_message(self, *args):
        pass

    def copyfile(self, source, outputfile):
        while True:
            data = source.read(CHUNK)
            if not data:
                return
            outputfile.write(data)
            if self.rate:
                time.sleep(len(data) / self.rate)


def main():
    port, folder = int(sys.argv[1]), sys.argv[2]
    Handler.rate = int(sys.argv[3]) if len(sys.argv) > 3 else 0
    server = http.server.ThreadingHTTPServer(("127.0.0.1", port), partial(Handler, directory=folder))
    server.serve_forever()


if __name__ == "__main__":
    main()
