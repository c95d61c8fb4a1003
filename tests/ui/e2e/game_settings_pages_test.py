"""The PlayStation game's settings page in the real launcher's screenshots, each section opened by its name through
the --view switch: every section is drawn with its own rows and the focused row's help, a press saves its key in
the game's settings file at once (read back by tomllib), and the next --test-play hands it to the port's own files,
where a stand-in port of the Play tests finds it."""
import json
import os
import shutil
import sys
import tomllib
import unittest

sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "app", "e2e"))
from settings_shots import BOTTOM, BaseFolder, SettingsShots, brightest, px, rect  # noqa: E402
from play_test import CUE, GAME_ID, PORT_SCRIPT, PROGRAM  # noqa: E402

SECTIONS = ["Display", "Graphics", "Controller", "Audio", "Saves and install", "Updates", "About"]
BINARY_DIR = os.environ.get("QST_BINARY_DIR", "")


class GameSettingsPages(SettingsShots, unittest.TestCase):
    def setUp(self):
        self.assertIn("DISPLAY", os.environ, "run under xvfb-run")
        self.folder = BaseFolder()
        self.game_dir = self.folder.join("games", GAME_ID)
        self.settings_file = os.path.join(self.game_dir, GAME_ID + ".toml")

    def tearDown(self):
        self.folder.remove()

    def read_settings(self):
        with open(self.settings_file, "rb") as f:
            return tomllib.load(f)

    def test_every_section_of_the_games_page(self):
        drawn = {}
        for j, name in enumerate(SECTIONS):
            with self.subTest(section=name):
                rows = self.shot("game:0:" + name)
                if BINARY_DIR:
                    shutil.copyfile(self.folder.join("shot.bmp"),
                                    os.path.join(BINARY_DIR, "game-settings-%s.bmp" % name.replace(" ", "-")))
                # Opened by its name, the section's rows have the focus: its entry is only tinted, no other is
                # filled, and the focused row's help stands beside the rows.
                for k in range(len(SECTIONS)):
                    self.assertLess(self.entry_white(rows, k), 0.1, k)
                self.assertGreaterEqual(brightest(rows, px(60), px(96 + 54 * j + 14), px(200), px(96 + 54 * j + 34)),
                                        200, "the chosen section's name")
                self.assertGreaterEqual(self.help_panel(rows), 200)
                # The section's title, the breadcrumb, the rows and the hint bar.
                self.assertGreaterEqual(brightest(rows, px(396), px(92), px(600), px(122)), 200)
                self.assertGreaterEqual(brightest(rows, px(48), px(20), px(300), px(42)), 200)
                self.assertGreaterEqual(brightest(rows, px(372), px(146), px(940), px(BOTTOM - 70)), 200)
                self.assertGreaterEqual(self.hint_bar(rows), 180)
                drawn[name] = rect(rows, 372, 146, 940, BOTTOM - 70)
        # Each section draws rows of its own.
        for a in SECTIONS:
            for b in SECTIONS:
                if a < b:
                    self.assertNotEqual(drawn[a], drawn[b], (a, b))

    def test_the_upscalers_rows_come_with_it(self):
        off = rect(self.shot("game:0:Graphics"), 372, 206, 940, 326)
        # Right on the first row chooses AMD FSR 1, which brings "Upscaler mode" and its sharpness below it.
        on = rect(self.shot("game:0:Graphics", "right"), 372, 206, 940, 326)
        self.assertEqual(self.read_settings(), {"upscaler": "fsr"})
        self.assertNotEqual(off, on)
        with open(self.settings_file, "w") as f:
            f.write('upscaler = "fsr"\n')
        self.assertEqual(rect(self.shot("game:0:Graphics"), 372, 206, 940, 326), on)

    def test_what_a_row_saves_reaches_the_port_at_the_next_play(self):
        # The port's USA build, a stand-in that notes what it finds, and an installed USA disc.
        run_dir = os.path.join(self.game_dir, "usa")
        data_dir = os.path.join(self.game_dir, "game")
        os.makedirs(run_dir)
        os.makedirs(data_dir)
        record = self.folder.join("port-record.json")
        with open(os.path.join(run_dir, PROGRAM), "w") as f:
            f.write(PORT_SCRIPT % {"record": record})
        os.chmod(os.path.join(run_dir, PROGRAM), 0o755)
        with open(os.path.join(data_dir, CUE), "w") as f:
            f.write('FILE "Tobble Skidorama (USA).bin" BINARY\n')
        with open(os.path.join(data_dir, "disc.txt"), "w") as f:
            f.write("QRSU-00417\n%s\n" % CUE)

        # By keyboard words, each saved at once: the display's window mode, the graphics' upscaler, the audio's
        # volume one step down, and the widescreen option switched off.
        self.shot("game:0:Display", "a")
        self.shot("game:0:Graphics", "right")
        self.shot("game:0:Audio", "left")
        self.shot("game:0:Display", "down", "down", "down", "down", "a")
        self.assertEqual(self.read_settings(), {"window_mode": "fullscreen", "upscaler": "fsr", "volume": 95,
                                                "mod": {"widescreen": False}})

        result = self.folder.run("--test-play", "0", "--offline")
        self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
        with open(record) as f:
            found = json.load(f)["files"]
        settings = tomllib.loads(found["settings.toml"])
        self.assertEqual(settings["video"]["fullscreen"], 2)
        self.assertEqual(settings["video"]["upscaler"], "fsr")
        self.assertEqual(settings["video"]["fmv_fill"], False)  # its row went with the widescreen option
        self.assertEqual(settings["audio"]["volume"], 95)
        state = tomllib.loads(found[os.path.join("mods", "state.toml")])
        self.assertEqual(state["feature"][0]["id"], "widescreen")
        self.assertEqual(state["feature"][0]["enabled"], False)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
