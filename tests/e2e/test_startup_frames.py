"""What the user sees during the start: the screen sampled as fast as the X
server answers, from the boot page to the gateway's first page painted, must
show no frame whose web-view area is mostly white (#FFFFFF). The views are the
background colour #EAEBEC, so white there is a view that has not painted yet."""

import os
import threading
import time
import zlib

from harness import Session, main

MOSTLY = 0.5
READY_DELAY_MS = 1500  # time to find the boot window and start sampling


STEP = 2  # every second pixel of a row is looked at


class Sampler(threading.Thread):
    """Grabs the whole screen in a loop and keeps, per frame, its time and
    which pixels are white (every STEP-th of a row, compressed), and the
    whitest frame itself."""

    def __init__(self, display):
        super().__init__(daemon=True)
        from Xlib import display as xdisplay
        self.conn = xdisplay.Display(display)
        screen = self.conn.screen()
        self.size = (screen.width_in_pixels, screen.height_in_pixels)
        self.frames = []  # (monotonic time, compressed white mask)
        self.whitest = (-1, None)
        self.stop = threading.Event()

    def run(self):
        from Xlib import X
        root = self.conn.screen().root
        w, h = self.size
        while not self.stop.is_set():
            t = time.monotonic()
            data = root.get_image(0, 0, w, h, X.ZPixmap, 0xFFFFFFFF).data
            mask = white_mask(data)
            self.frames.append((t, zlib.compress(mask, 1)))
            whites = mask.count(255)
            if whites > self.whitest[0]:
                self.whitest = (whites, data)
        self.conn.close()

    def white_share(self, frame, rect):
        """The share of white in rect (x, y, w, h) of one frame."""
        x, y, w, h = rect
        width = self.size[0] // STEP
        mask = zlib.decompress(frame[1])
        x0, x1 = x // STEP, (x + w) // STEP
        white = sum(mask.count(255, r * width + x0, r * width + x1) for r in range(y, y + h))
        return white / ((x1 - x0) * h)


def white_mask(data):
    """255 for each looked-at pixel of 32-bit BGRX data whose colour bytes are all 0xFF."""
    step = 4 * STEP
    n = len(data) // step
    return (int.from_bytes(data[0::step], "little") & int.from_bytes(data[1::step], "little")
            & int.from_bytes(data[2::step], "little")).to_bytes(n, "little")


def write_ppm(path, data, w, h):
    rgb = bytearray(w * h * 3)
    rgb[0::3], rgb[1::3], rgb[2::3] = data[2::4], data[1::4], data[0::4]
    with open(path, "wb") as f:
        f.write(b"P6 %d %d 255\n" % (w, h) + bytes(rgb))


def window_rect(s, window):
    out = s.xdotool("getwindowgeometry", "--shell", window)
    v = dict(line.split("=", 1) for line in out.splitlines() if "=" in line)
    return int(v["X"]), int(v["Y"]), int(v["WIDTH"]), int(v["HEIGHT"])


def request_time(s, path):
    return next((r["time_ms"] for r in s.gateway_requests()
                 if r.get("event") == "request" and r["path"] == path), None)


def test_no_white_frame_from_boot_page_to_gateway_page():
    with Session("startup-frames") as s:
        s.start_app({"TREVANI_STANDIN_SCENARIO": s.scenario({"ready_delay_ms": READY_DELAY_MS})})
        s.wait_window("^澄屿$", 60)
        sampler = Sampler(s.display)
        sampling_from = time.time() * 1000
        sampler.start()
        try:
            main_window = s.wait_window("^Trevani Mode$", 60)
            base = f"http://127.0.0.1:{s.gateway_port}"
            page = s.wait_page(lambda t: t["url"].startswith(base), 30, "the gateway page")
            # Painted twice over, and then some: the cover is gone by now.
            s.evaluate(page, "new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r)))")
            time.sleep(0.3)
        finally:
            sampler.stop.set()
            sampler.join(30)
        page_asked = request_time(s, "/local/mode")
        assert page_asked and page_asked > sampling_from, "sampling must start on the boot page"

        # The web view's area: the window below its menu bar, in screen pixels.
        x, y, w, h = window_rect(s, main_window)
        top = h - s.evaluate(page, "innerHeight")
        assert 0 <= top < h // 4, top
        view = (x, y + top, w, h - top)
        shares = [sampler.white_share(frame, view) for frame in sampler.frames]
        times = [t for t, _ in sampler.frames]
        gaps = sorted(b - a for a, b in zip(times, times[1:]))
        print(f"{len(shares)} frames over {times[-1] - times[0]:.2f}s, median gap "
              f"{1000 * gaps[len(gaps) // 2]:.0f} ms, longest {1000 * gaps[-1]:.0f} ms, "
              f"whitest view {max(shares):.1%}", flush=True)
        write_ppm(os.path.join(s.artifacts, "whitest-frame.ppm"), sampler.whitest[1], *sampler.size)
        assert len(shares) >= 20, "too few frames to see a flash"
        # The mode page's link blocks are white: seen at the end, the cover has gone.
        assert shares[-1] > 0.02, f"the gateway page must show at the end, not a cover ({shares[-1]:.1%})"
        white = [i for i, share in enumerate(shares) if share > MOSTLY]
        assert not white, (f"{len(white)} of {len(shares)} frames mostly white, the first at "
                           f"{times[white[0]] - times[0]:.3f}s (whitest-frame.ppm)")


if __name__ == "__main__":
    main([test_no_white_frame_from_boot_page_to_gateway_page])
