"""The Xbox 360 port's settings page in screenshots of the launcher built on the Xbox 360 test record, once with the
record's five feature flags on and once with them off (two test launchers): every section is drawn with its rows
and the focused row's help, the rows a flag switches differ between the two while the others are drawn alike, and
presses save the keys the port reads in the game's settings file at once (read back by tomllib). The screenshots
are kept in the build folder, to be looked at."""
import os
import shutil
import sys
import tomllib
import unittest

sys.dont_write_bytecode = True  # keep the source tree clean
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "..", "app", "e2e"))
from game_art_test import png  # noqa: E402
from launcher_run import XBOX_LAUNCHER  # noqa: E402
from settings_shots import BOTTOM, BaseFolder, SettingsShots, brightest, px, rect  # noqa: E402
import xbox_copies  # noqa: E402

FLAGS_OFF_LAUNCHER = os.environ.get("QST_XBOX_FLAGS_OFF_LAUNCHER", "")
BINARY_DIR = os.environ.get("QST_BINARY_DIR", "")
DISC_GAME = 0  # the disc game: video heights 720 and 1080, a mouse-sensitivity setting
PACKAGE_GAME = 1  # never installed here
PREFIX = "hwm_"  # the test record's settings-key prefix

OWN = ["Display", "Graphics", "Controller", "Keyboard and mouse", "Audio", "Achievements"]
SHARED = ["Saves and install", "Updates", "About"]
SECTIONS = {True: OWN + SHARED, False: [s for s in OWN if s != "Controller"] + SHARED}
ROWS = (372, 146, 940, BOTTOM - 70)  # the rows' rectangle, layout units

DEFINITIONS = ('[[achievements]]\nid = 1\nlabel = "Low Tide"\ndescription = "Reach the gate before the water."\n'
               'gamerscore = 10\nicon_path = "low.png"\n'
               '[[achievements]]\nid = 2\nlabel = "High Tide"\ndescription = "Reach the tower."\n'
               'unachieved_description = "Keep climbing."\ngamerscore = 20\nicon_path = "high.png"\n')


class XboxGameSettingsPages(SettingsShots, unittest.TestCase):
    def setUp(self):
        self.assertIn("DISPLAY", os.environ, "run under xvfb-run")
        self.game = xbox_copies.games()[DISC_GAME]
        self.folders = []

    def tearDown(self):
        for folder in self.folders:
            folder.remove()

    def use(self, flags_on):
        """A fresh base folder of the launcher with the flags on or off, the disc game installed with its
        achievements (the first one unlocked in its saves) and the Documents folder in the base folder's home."""
        self.folder = BaseFolder(XBOX_LAUNCHER if flags_on else FLAGS_OFF_LAUNCHER)
        self.folders.append(self.folder)
        home = self.folder.join("home")
        self.run_env = {"HOME": home, "XDG_CONFIG_HOME": None}
        game_dir = self.folder.join("games", self.game["id"])
        achievements = os.path.join(game_dir, "game", "achievements")
        unlocked = os.path.join(home, "Documents", self.game["id"], "achievements")
        for folder in (achievements, unlocked):
            os.makedirs(folder)
        for name, content in ((os.path.join(game_dir, self.game["exe"]), b"port"),
                              (os.path.join(game_dir, "game", "default.xex"), b"XEX2"),
                              (os.path.join(achievements, "achievements.toml"), DEFINITIONS.encode()),
                              (os.path.join(achievements, "low.png"), png(64, 64, (40, 120, 220))),
                              (os.path.join(achievements, "high.png"), png(64, 64, (220, 160, 40))),
                              (os.path.join(unlocked, "%08X.toml" % self.game["title_id"]), b"[unlocked.1]\n")):
            with open(name, "wb") as f:
                f.write(content)
        self.settings_file = os.path.join(game_dir, self.game["id"] + ".toml")

    def read_settings(self):
        with open(self.settings_file, "rb") as f:
            return tomllib.load(f)

    def write_settings(self, text):
        with open(self.settings_file, "w") as f:
            f.write(text)

    def keep(self, flags_on, name):
        if BINARY_DIR:
            shutil.copyfile(self.folder.join("shot.bmp"), os.path.join(
                BINARY_DIR, "xbox-settings-%s-%s.bmp" % ("on" if flags_on else "off", name.replace(" ", "-"))))

    def page(self, flags_on, section, *presses, shot_name=None, game=DISC_GAME):
        """The screenshot of the section opened by its name, with the page's parts where they stand."""
        rows = self.shot("game:%d:%s" % (game, section), *presses)
        self.keep(flags_on, shot_name or section)
        names = SECTIONS[flags_on]
        j = names.index(section)
        # Opened by its name, the section's rows have the focus: no entry is filled, the chosen one's name is
        # white, and the focused row's help stands beside the rows.
        for k in range(len(names)):
            self.assertLess(self.entry_white(rows, k), 0.1, k)
        self.assertGreaterEqual(brightest(rows, px(60), px(96 + 54 * j + 14), px(200), px(96 + 54 * j + 34)), 200)
        self.assertLess(brightest(rows, px(60), px(96 + 54 * len(names) + 8), px(300), px(BOTTOM - 80)), 120,
                        "no section below the last")
        # An achievement row has no label of its own and so no help: the flag-less Achievements (no notification
        # rows) and a game not installed yet (a sentence alone) show none.
        helped = (flags_on or section != "Achievements") and game == DISC_GAME
        self.assertEqual(self.help_panel(rows) >= 200, helped)
        self.assertGreaterEqual(brightest(rows, px(396), px(92), px(600), px(122)), 200)  # the title
        self.assertGreaterEqual(brightest(rows, px(372), px(146), px(940), px(BOTTOM - 70)),
                                200 if helped else 120)  # a dim sentence
        self.assertGreaterEqual(self.hint_bar(rows), 180)
        return rows

    def test_every_section_with_the_flags_on_and_off(self):
        drawn = {}
        for flags_on in (True, False):
            self.use(flags_on)
            for name in SECTIONS[flags_on]:
                with self.subTest(flags_on=flags_on, section=name):
                    rows = self.page(flags_on, name)
                    drawn[flags_on, name] = (rect(rows, *ROWS), rect(rows, 972, 146, 1270, 300))
            # Each section draws rows of its own.
            names = SECTIONS[flags_on]
            for a in names:
                for b in names:
                    if a < b:
                        self.assertNotEqual(drawn[flags_on, a][0], drawn[flags_on, b][0], (flags_on, a, b))
        # The flags change the Display rows (the resolution or the window size, the frame rate), the Graphics rows
        # (the render resolution stands there without video modes) and the Upscaler's help, and the achievement
        # notifications; the keys and the sound are drawn alike (the shared sections show the base folder, which is
        # another one for each launcher).
        for name in ("Display", "Graphics", "Achievements"):
            self.assertNotEqual(drawn[True, name][0], drawn[False, name][0], name)
        self.assertNotEqual(drawn[True, "Graphics"][1], drawn[False, "Graphics"][1], "the upscaler's help")
        for name in ("Keyboard and mouse", "Audio"):
            self.assertEqual(drawn[True, name], drawn[False, name], name)

    def test_the_rows_a_stored_value_brings(self):
        # With the upscaler on, the row below it is its mode when the flags are on; with them off the render
        # resolution stays there. A stored window size of no entry shows "Custom" in either size row.
        below_first = (372, 210, 940, BOTTOM - 70)
        for flags_on in (True, False):
            self.use(flags_on)
            with self.subTest(flags_on=flags_on):
                plain = rect(self.page(flags_on, "Graphics", "down", shot_name="Graphics-down"), *below_first)
                self.write_settings('present_effect = "fsr"\n%srender_quality = "performance"\n' % PREFIX)
                upscaled = rect(self.page(flags_on, "Graphics", "down", shot_name="Graphics-upscaler"), *below_first)
                self.assertEqual(plain != upscaled, flags_on)
                chosen = rect(self.page(flags_on, "Display", "down", shot_name="Display-down"), *ROWS)
                self.write_settings("window_width = 1366\nwindow_height = 768\n")
                custom = rect(self.page(flags_on, "Display", "down", shot_name="Display-custom"), *ROWS)
                self.assertNotEqual(custom, chosen)
                # The package game is not installed: its Achievements holds the one sentence.
                installed = rect(self.page(flags_on, "Achievements"), *ROWS)
                not_installed = self.page(flags_on, "Achievements", game=PACKAGE_GAME, shot_name="Achievements-not-installed")
                self.assertNotEqual(rect(not_installed, *ROWS), installed)

    def test_presses_save_the_keys_the_port_reads(self):
        down = ["down"]
        cases = [
            # flags on, section, presses, what the file holds afterwards (and before, when it is not empty)
            (True, "Display", ["a"], {"fullscreen": False}),
            (True, "Display", down + ["right"],
             {"window_width": 2560, "window_height": 1440, "video_mode_width": 1280, "video_mode_height": 720,
              "resolution_scale": 2}),
            (True, "Display", down * 3 + ["a"],
             {"d3d12_allow_variable_refresh_rate_and_tearing": False, "vulkan_allow_present_mode_immediate": False}),
            (True, "Display", down * 4 + ["left"], {PREFIX + "frame_rate": 30}),
            (True, "Graphics", ["right"], {"present_effect": "fsr", PREFIX + "render_quality": "quality"}),
            (True, "Graphics", ["right", "left"], {"present_effect": "bilinear", PREFIX + "render_quality": "custom"}),
            (True, "Controller", down * 2 + ["left"], {PREFIX + "stick_sensitivity": 95}),
            (True, "Controller", down * 5 + ["a"], {PREFIX + "remap_a": "b"}),
            (True, "Controller", down * 16 + ["left"], {PREFIX + "remap_rs": "ls"}),
            (True, "Keyboard and mouse", down * 2 + ["right"], {PREFIX + "mouse_sensitivity": 1.1}),
            (True, "Audio", ["a"], {"audio_mute": True}),
            (True, "Achievements", down * 2 + ["left"], {PREFIX + "achievement_volume": 75}),
            (False, "Display", down + ["left"], {"window_width": 0, "window_height": 0},
             "window_width = 1366\nwindow_height = 768\n"),  # from "Custom" to "Automatic"
            (False, "Display", down + ["right"], {"window_width": 1280, "window_height": 720}),
            (False, "Graphics", down + ["right"], {"resolution_scale": 2}),
            (False, "Keyboard and mouse", down * 2 + ["right"], {PREFIX + "mouse_sensitivity": 1.1}),
        ]
        for flags_on, section, presses, written, *before in cases:
            with self.subTest(flags_on=flags_on, section=section, presses=presses):
                self.use(flags_on)
                if before:
                    self.write_settings(before[0])
                self.shot("game:%d:%s" % (DISC_GAME, section), *presses)
                self.assertEqual(self.read_settings(), written)

        # "Reset keys", confirmed, writes every binding in the port's words; a one-digit key is a TOML number.
        self.use(True)
        self.write_settings('keybind_a = "K"\nmnk_mode = true\n')
        rows = self.shot("game:%d:Keyboard and mouse" % DISC_GAME, *(down * 28 + ["a", "left", "a"]))
        self.keep(True, "Keyboard-and-mouse-reset")
        self.assertGreaterEqual(brightest(rows, px(372), px(146), px(940), px(BOTTOM - 70)), 200)
        settings = self.read_settings()
        self.assertEqual(settings.pop("mnk_mode"), True)
        self.assertEqual(len(settings), 24)
        self.assertEqual(settings["keybind_a"], "Semicolon,Space")
        self.assertEqual(settings["keybind_dpad_up"], "Shift+Up")
        self.assertEqual(settings["keybind_start"], "X,Return")
        self.assertEqual(settings["keybind_left_shoulder"], 1)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
