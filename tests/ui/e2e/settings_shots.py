"""Screenshots of the settings pages, shared by their end-to-end tests: the real launcher run in a fresh base folder
through its own switches, and where the page's parts stand in the picture."""
import os
import sys

sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "app", "e2e"))
from launcher_run import BaseFolder  # noqa: E402,F401
from screenshot_pixels import (HEIGHT, SCALE, WIDTH, brightest, colour_count, px, read_pixels,  # noqa: E402,F401
                               white_share)

BOTTOM = HEIGHT / SCALE  # the dash's bottom edge in layout units


def frames_for(presses):
    """Enough frames for the replayed presses (the first after 12 frames, then one every 6) and for the page that
    the last one opened to have slid into place."""
    return str(12 + 6 * max(len(presses) - 1, 0) + 40)


def rect(rows, x0, y0, x1, y1):
    """The pixels of a rectangle given in layout units."""
    return [row[3 * px(x0):3 * px(x1)] for row in rows[px(y0):px(y1)]]


class SettingsShots:
    """For a unittest.TestCase with a BaseFolder in `self.folder`."""

    run_env = {}  # variables every run of the launcher gets (launcher_env's changes)

    def shot(self, view, *presses):
        args = ["--screenshot", "shot.bmp", "--offline", "--view", view, "--frames", frames_for(presses)]
        if presses:
            args += ["--press", ",".join(presses)]
        result = self.folder.run(*args, **self.run_env)
        self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
        w, h, rows = read_pixels(self.folder.join("shot.bmp"))
        self.assertEqual((w, h), (WIDTH, HEIGHT))
        self.assertGreater(colour_count(rows), 50, "the screenshot is blank")
        return rows

    # The section names stand from (48, 96), 48 high and 54 apart; the right part of an entry holds no text.
    def entry_white(self, rows, j):
        top = 96 + 54 * j
        return white_share(rows, px(250), px(top + 10), px(320), px(top + 38))

    def hint_bar(self, rows):
        return brightest(rows, px(700), int(HEIGHT - 43 * SCALE), int(WIDTH - 42 * SCALE), int(HEIGHT - 9 * SCALE))

    def help_panel(self, rows):
        """How white the help panel's label at (990, 164) is."""
        return brightest(rows, px(990), px(160), px(1200), px(190))
