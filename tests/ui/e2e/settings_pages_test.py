"""The settings pages in the real launcher's screenshots, reached through its own switches: every section of the
launcher's page is drawn with its own rows, the focus shows where it stands, a row saves what it changes in the
launcher's settings file, and B leads back from every page to where it was opened."""
import os
import sys
import unittest

sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from settings_shots import (BOTTOM, HEIGHT, SCALE, BaseFolder, SettingsShots, brightest, px, rect,  # noqa: E402
                            white_share)

SETTINGS_FILE = "tobble_skidorama.txt"


class SettingsPages(SettingsShots, unittest.TestCase):
    def setUp(self):
        self.assertIn("DISPLAY", os.environ, "run under xvfb-run")
        self.folder = BaseFolder()

    def tearDown(self):
        self.folder.remove()

    def test_every_section_of_the_launchers_page(self):
        sections = {}
        for j, presses in enumerate([(), ("rb",), ("rb", "rb")]):
            rows = self.shot("settings", *presses)
            with self.subTest(section=j):
                # The chosen entry is filled white while the section list has the focus; the others are not.
                for k in range(3):
                    if k == j:
                        self.assertGreater(self.entry_white(rows, k), 0.9)
                    else:
                        self.assertLess(self.entry_white(rows, k), 0.1)
                # The section's name as the title at (396, 90), the breadcrumb, the rows and the hint bar.
                self.assertGreaterEqual(brightest(rows, px(396), px(92), px(600), px(122)), 200)
                self.assertGreaterEqual(brightest(rows, px(48), px(20), px(300), px(42)), 200)
                self.assertGreaterEqual(brightest(rows, px(372), px(146), px(940), px(BOTTOM - 70)), 200)
                self.assertGreaterEqual(self.hint_bar(rows), 180)
                # No help panel while the section list has the focus.
                self.assertLess(self.help_panel(rows), 60)
                sections[j] = rect(rows, 372, 146, 940, BOTTOM - 70)
        # Each section draws rows of its own.
        self.assertNotEqual(sections[0], sections[1])
        self.assertNotEqual(sections[1], sections[2])
        self.assertNotEqual(sections[0], sections[2])

    def test_general_switches_are_on_by_default(self):
        rows = self.shot("settings")
        # The first row's switch: a green track from 68 to 24 units left of the rows' right edge (940), the
        # white knob at its right end.
        y = px(146 + 30)
        r, g, b = rows[y][3 * px(878) + 2], rows[y][3 * px(878) + 1], rows[y][3 * px(878)]
        self.assertGreater(g, 150)
        self.assertLess(r, 130)
        self.assertLess(b, 80)
        self.assertGreaterEqual(brightest(rows, px(900), y - 2, px(908), y + 2), 230)

    def test_right_gives_the_rows_the_focus_and_shows_the_help(self):
        rows = self.shot("settings", "right")
        self.assertLess(self.entry_white(rows, 0), 0.1)  # the chosen entry is only tinted now
        # The help panel's label at (990, 164).
        self.assertGreaterEqual(self.help_panel(rows), 200)
        # The highlight's white outline around the first row, 60 high from y = 146.
        self.assertGreaterEqual(brightest(rows, px(372), px(150), px(376), px(200)), 200)

    def test_a_row_saves_its_key_and_keeps_the_files_other_lines(self):
        with open(self.folder.join(SETTINGS_FILE), "w") as f:
            f.write("# my own notes\ntheme = dark\nui_sounds = on\n")
        self.shot("settings", "right", "a", "down", "down", "a")
        with open(self.folder.join(SETTINGS_FILE)) as f:
            lines = f.read().splitlines()
        self.assertEqual(lines[:3], ["# my own notes", "theme = dark", "ui_sounds = off"])
        self.assertIn("auto_update = off", lines)
        self.assertNotIn("update_check = off", lines)

    def test_b_leads_back_from_every_page(self):
        def ring(rows, left, height):
            """A focus ring 4 units left of a home-screen tile whose bottom edge stands 78 units above the bottom."""
            mid = int(HEIGHT - 78 * SCALE - height * SCALE / 2)
            return brightest(rows, px(left - 4) - 3, mid - 10, px(left - 4) + 3, mid + 10) >= 180

        def home(rows):
            # The focused game card, 160 x 240 units from x = 48.
            return ring(rows, 48, 240)

        def home_at_settings_tile(rows):
            # The focus stays on the Settings button, grown to 114 units, after the two cards, Steam and community.
            return ring(rows, 48 + 132 + 16 + 132 + 16 + 22 + 2 * (104 + 12), 114)

        def game_page(rows):
            # The main button: a white pill at (48, 168).
            return white_share(rows, px(56), px(176), px(72), px(208)) > 0.9

        cases = [
            ("settings", ("b",), home),
            ("settings", ("right", "b", "b"), home),
            ("home", ("right", "right", "right", "right", "a", "b"), home_at_settings_tile),
            ("game:0", ("b",), game_page),
            # Opened at a named section, the rows have the focus: the first B goes back to the section list.
            ("game:0:Saves and install", ("b", "b"), game_page),
            ("hub:0", ("right", "a", "b"), game_page),
            ("hub:0", ("right", "right", "a", "b", "b"), game_page),
            ("hub:0", ("down", "a", "b", "b"), game_page),
        ]
        for view, presses, where in cases:
            with self.subTest(view=view, presses=presses):
                opened = self.shot(view, *presses[:-1]) if presses[:-1] else self.shot(view)
                # The settings page: its breadcrumb and hint bar, and no main button or game card ring.
                self.assertGreaterEqual(brightest(opened, px(48), px(20), px(300), px(42)), 200)
                self.assertGreaterEqual(self.hint_bar(opened), 180)
                self.assertFalse(game_page(opened))
                self.assertFalse(home(opened) or home_at_settings_tile(opened))
                self.assertTrue(where(self.shot(view, *presses)))


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
