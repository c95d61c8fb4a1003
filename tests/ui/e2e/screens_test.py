"""The home screen and the game page in the real launcher's screenshots, through its own switches: the size, that
something is drawn, and where the focus stands after the replayed presses."""
import os
import sys
import unittest

sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "app", "e2e"))
from launcher_run import BaseFolder  # noqa: E402
from screenshot_pixels import (HEIGHT, SCALE, WIDTH, brightest, colour_count, px, read_pixels,  # noqa: E402
                               white_share)


class Screens(unittest.TestCase):
    def setUp(self):
        self.assertIn("DISPLAY", os.environ, "run under xvfb-run")
        self.folder = BaseFolder()

    def tearDown(self):
        self.folder.remove()

    def shot(self, *switches):
        result = self.folder.run("--screenshot", "shot.bmp", "--offline", *switches)
        self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
        w, h, rows = read_pixels(self.folder.join("shot.bmp"))
        self.assertEqual((w, h), (WIDTH, HEIGHT))
        self.assertGreater(colour_count(rows), 50, "the screenshot is blank")
        return rows

    # The tile row's bottom edge stands 78 units above the bottom; a focus ring 4 units outside a tile, 3 thick.
    TILE_BOTTOM = HEIGHT - 78 * SCALE

    def ring_left_of(self, rows, left_units, height_units):
        """How white the column just left of a tile is, halfway up the tile."""
        x = px(left_units - 4)
        mid = int(self.TILE_BOTTOM - height_units * SCALE / 2)
        return brightest(rows, x - 3, mid - 10, x + 3, mid + 10)

    def test_home_focuses_the_game_card(self):
        rows = self.shot("--view", "home")
        # The focused card is 160 x 240 units from x = 48 and has the ring; the Steam tile after it has none.
        self.assertGreaterEqual(self.ring_left_of(rows, 48, 240), 180)
        steam_left = 48 + 160 + 16 + 132 + 16 + 22
        self.assertLess(self.ring_left_of(rows, steam_left, 104), 120)
        # The game's title in the bold font stands at (48, 96).
        self.assertGreaterEqual(brightest(rows, px(48), px(100), px(300), px(150)), 240)

    def test_two_presses_right_focus_the_steam_tile(self):
        rows = self.shot("--view", "home", "--press", "right,right")
        # The cards are back to 132 units wide: the Steam tile starts after them and is grown to 114.
        steam_left = 48 + 132 + 16 + 132 + 16 + 22
        self.assertGreaterEqual(self.ring_left_of(rows, steam_left, 114), 180)
        self.assertLess(self.ring_left_of(rows, 48, 198), 120)
        # Behind the buttons the last focused card is shown: the projects card's title.
        self.assertGreaterEqual(brightest(rows, px(48), px(100), px(300), px(150)), 240)

    def test_the_game_page(self):
        rows = self.shot("--view", "hub:0")
        # Under the 80-unit title block the main button is a white pill at (48, 168), 48 units high; its left
        # part, before the label, is solid white.
        self.assertGreater(white_share(rows, px(56), px(176), px(72), px(208)), 0.9)
        # The three cards stand 268 to 78 units above the bottom; the first one's caption and title are drawn.
        top = HEIGHT - 268 * SCALE
        self.assertGreaterEqual(brightest(rows, px(66), int(top + 30 * SCALE), px(200), int(top + 64 * SCALE)), 200)
        # The breadcrumb "Home" > the game's title, top left.
        self.assertGreaterEqual(brightest(rows, px(48), px(20), px(300), px(42)), 200)

    def test_b_on_the_game_page_goes_home_to_the_games_card(self):
        rows = self.shot("--view", "hub:0", "--press", "b")
        self.assertLess(white_share(rows, px(56), px(176), px(72), px(208)), 0.1)  # no main button
        self.assertGreaterEqual(self.ring_left_of(rows, 48, 240), 180)

    def test_exit_ends_the_launcher_before_the_screenshot(self):
        result = self.folder.run("--screenshot", "shot.bmp", "--offline", "--view", "home", "--press",
                                 "right,right,right,right,right,a")
        self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
        self.assertFalse(os.path.exists(self.folder.join("shot.bmp")))


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
