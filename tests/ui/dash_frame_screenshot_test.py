"""The dash frame in the real launcher's screenshot: the clock and gear of the header and the hint bar are drawn."""
import os
import sys
import unittest

sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "app", "e2e"))
from launcher_run import BaseFolder  # noqa: E402
from screenshot_pixels import brightest, read_pixels  # noqa: E402


class DashFrameScreenshot(unittest.TestCase):
    def setUp(self):
        self.assertIn("DISPLAY", os.environ, "run under xvfb-run")
        self.folder = BaseFolder()

    def tearDown(self):
        self.folder.remove()

    def test_header_clock_gear_and_hint_bar_are_drawn(self):
        result = self.folder.run("--screenshot", "frame.bmp", "--offline", "--frames", "30")
        self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
        w, h, rows = read_pixels(self.folder.join("frame.bmp"))
        self.assertEqual((w, h), (1440, 860))
        s = min(h / 720, w / 1280)
        # The gear stands 48 units from the right edge, the clock 44 units left of it, both 22 units down.
        gear = brightest(rows, int(w - 48 * s - 30 * s), int(12 * s), int(w - 40 * s), int(48 * s))
        clock = brightest(rows, int(w - 200 * s), int(18 * s), int(w - 92 * s), int(44 * s))
        # The hint bar's row of glyphs and labels, 37 units above the bottom, ending 48 units from the right.
        hints = brightest(rows, int(w - 400 * s), int(h - 43 * s), int(w - 42 * s), int(h - 9 * s))
        # The home screen lays a black gradient over its header, so the clock and gear show dimmed there.
        self.assertGreaterEqual(gear, 60)
        self.assertGreaterEqual(clock, 60)
        self.assertGreaterEqual(hints, 180)
        # Beyond the 48-unit margin nothing is drawn, at the top or along the bottom.
        self.assertLessEqual(brightest(rows, int(w - 30 * s), int(12 * s), w, int(48 * s)), 30)
        self.assertLessEqual(brightest(rows, int(w - 30 * s), int(h - 43 * s), w, h), 30)


if __name__ == "__main__":
    unittest.main()
