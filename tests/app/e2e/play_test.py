"""Playing the PlayStation game end to end: the real launcher in a fresh base folder with the port's USA build and an
installed disc, where the port is a program of the test's own that notes how it was started. --test-play writes the
port's three files, starts it and ends when it ends; the game page's Play button does the same by hand. The files
are read back with python's tomllib and configparser."""
import configparser
import json
import os
import stat
import sys
import time
import tomllib
import unittest

sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from launcher_run import BaseFolder  # noqa: E402
from screenshot_pixels import brightest, px, read_pixels  # noqa: E402

GAME_ID = "tobble_skidorama"
PROGRAM = "Tobble_Skidorama_Recompiled"
CUE = "Tobble Skidorama (USA).cue"
BINARY_DIR = os.environ.get("QST_BINARY_DIR", "")

# The port: notes its arguments, working folder and the files it finds there (with the text of the port's three
# files as it found them), waits a little so that a launcher that does not wait for it is caught, and marks its
# end last. The record is written through a rename, so a reader never sees half of it.
PORT_SCRIPT = r'''#!/usr/bin/python3
import json, os, sys, time
record = %(record)r
found = {}
for root, dirs, files in os.walk("."):
    for name in files:
        path = os.path.relpath(os.path.join(root, name), ".")
        found[path] = open(path, "rb").read().decode("utf-8", "replace") if not name.endswith(".exe") else ""
with open(record + ".tmp", "w") as f:
    json.dump({"argv": sys.argv[1:], "cwd": os.getcwd(), "files": found}, f)
os.rename(record + ".tmp", record)
time.sleep(0.5)
open(record + ".ended", "w").close()
'''


class Play(unittest.TestCase):
    def setUp(self):
        self.assertIn("DISPLAY", os.environ, "run under xvfb-run")
        self.folder = BaseFolder()
        self.game_dir = self.folder.join("games", GAME_ID)
        self.run_dir = os.path.join(self.game_dir, "usa")
        self.data_dir = os.path.join(self.game_dir, "game")
        self.record = self.folder.join("port-record.json")
        # The port's USA build and an installed USA disc, as an install leaves them.
        os.makedirs(self.run_dir)
        os.makedirs(self.data_dir)
        self.port = os.path.join(self.run_dir, PROGRAM)
        with open(self.port, "w") as f:
            f.write(PORT_SCRIPT % {"record": self.record})
        os.chmod(self.port, 0o755)
        with open(os.path.join(self.data_dir, CUE), "wb") as f:
            f.write(b'FILE "Tobble Skidorama (USA).bin" BINARY\r\n  TRACK 01 MODE2/2352\r\n    INDEX 01 00:00:00\r\n')
        with open(os.path.join(self.data_dir, "disc.txt"), "w") as f:
            f.write("QRSU-00417\n%s\n" % CUE)

    def tearDown(self):
        self.folder.remove()

    def write(self, relative, text):
        path = os.path.join(self.game_dir, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text)

    def run_test_play(self, *switches):
        result = self.folder.run("--test-play", "0", "--offline", *switches)
        self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
        return result

    def wait_for_record(self, ended=True):
        """The port's record; a launcher that has ended may have left its port still running."""
        marker = self.record + ".ended" if ended else self.record
        deadline = time.monotonic() + 60
        while not os.path.exists(marker) and time.monotonic() < deadline:
            time.sleep(0.05)
        self.assertTrue(os.path.exists(marker), "the port never ran")
        with open(self.record) as f:
            return json.load(f)

    def assert_started_as_the_port_expects(self, record):
        self.assertEqual(record["argv"], ["--no-launcher", "--from-launcher", "--disc",
                                          os.path.join(self.data_dir, CUE), "--memcard-dir",
                                          self.folder.join("saves", GAME_ID)])
        self.assertEqual(os.path.realpath(record["cwd"]), os.path.realpath(self.run_dir))
        self.assertTrue(os.path.isdir(self.folder.join("saves", GAME_ID)))
        for name in ("settings.toml", os.path.join("mods", "state.toml"), PROGRAM):
            self.assertIn(name, record["files"])

    def read_toml(self, relative):
        with open(os.path.join(self.run_dir, relative), "rb") as f:
            return tomllib.load(f)

    def test_test_play_writes_the_files_starts_the_port_and_ends_with_it(self):
        # The port's own input file, with a key of its own; the launcher only sets the vibration.
        self.write("usa/input.ini", "[controller]\nvibration = 20\nbutton_cross = 2\n\n[keys]\nup = W\n")
        self.run_test_play()
        # The launcher ended only after its port had ended.
        self.assertTrue(os.path.exists(self.record + ".ended"), "the launcher ended while its port still ran")
        record = self.wait_for_record()
        self.assert_started_as_the_port_expects(record)
        self.assertIn("input.ini", record["files"])

        # The files the port found are the files written for it.
        settings = self.read_toml("settings.toml")
        with open(os.path.join(self.run_dir, "settings.toml")) as f:
            self.assertEqual(record["files"]["settings.toml"], f.read())
        video = settings["video"]
        self.assertEqual(video["fullscreen"], 1)
        # The display's own height, 16:9 with the widescreen feature on by default; no upscaler.
        self.assertEqual(video["window_width"], max(640, min(7680, video["internal_resolution"] * 16 // 9)))
        self.assertGreaterEqual(video["internal_resolution"], 240)
        self.assertEqual(video["monitor"], 0)
        self.assertEqual(video["vsync"], "on")
        expected_video = {"stretch": False, "fmv_fill": True, "fps_counter": False, "upscaler": "off",
                          "upscaler_sharpness": 50, "antialiasing": True, "fxaa": True,
                          "texture_filtering": "nearest", "geometry_correction": True, "perspective_texturing": True,
                          "sharpen": 0, "brightness": 100, "crt_filter": "raw", "scanlines": False,
                          "scanline_strength": 0.0}
        for key, value in expected_video.items():
            self.assertEqual((key, video[key]), (key, value))
        self.assertEqual(list(video), ["fullscreen", "window_width", "internal_resolution", "monitor", "vsync"]
                         + list(expected_video))
        self.assertEqual(settings["audio"], {"volume": 100, "latency_ms": 120, "spu_hq": False})
        self.assertEqual(settings["controller"]["p1_device"], "gamepad")
        self.assertIn(settings["controller"]["p2_device"], ("gamepad", "keyboard", "none"))
        self.assertEqual(settings["controller"]["deadzone"], 3276)
        self.assertEqual(settings["launcher"], {"skip_launcher": True})

        state = self.read_toml(os.path.join("mods", "state.toml"))
        self.assertEqual(state["format_version"], 2)
        self.assertEqual([(b["package_id"], b["id"], b["enabled"], b.get("values")) for b in state["feature"]],
                         [("tobble.pc", "widescreen", True, None),
                          ("tobble.pc", "frame-rate", True, {"rate": "original"}),
                          ("tobble.pc", "draw-distance", True, {"distance": "far"})])

        ini = configparser.ConfigParser()
        ini.read(os.path.join(self.run_dir, "input.ini"))
        self.assertEqual(dict(ini["controller"]), {"vibration": "100", "button_cross": "2"})
        self.assertEqual(dict(ini["keys"]), {"up": "W"})

    def test_hand_typed_settings_give_valid_files_with_clamped_values(self):
        # Typed into the game's settings file by hand: quotes, backslashes, a newline, numbers out of every range,
        # words no page offers and a line that is not TOML at all.
        self.write(GAME_ID + ".toml", "\n".join([
            '# typed by hand',
            r'vsync = "on\" \\ [video]\nfullscreen = 0"',
            r"screen_filter = 'C:\shaders\crt.glsl'",
            'resolution = "4K please"',
            'window_mode = "Fullscreen"',
            'monitor = -3',
            'brightness = 99999999999999999999',
            'upscaler_sharpness = 1000',
            'deadzone = -5',
            'volume = 250',
            'scanlines = 250',
            'upscaler = "dlss"',
            'upscaler_mode = "balanced"',
            'audio_latency = "turbo"',
            'p1_input = "joystick"',
            'p2_input = "both"',
            'stretch = "maybe"',
            'vibration = 1000',
            'mod.widescreen = "perhaps"',
            r'mod.frame-rate.rate = "60\"\n[[feature]]"',
            'sharpen = 12 percent',
            '']))
        # The port's own file already has a [video] section, with a comment and a key written its own way.
        self.write("usa/settings.toml", "# the port's own file\n[video]\nfullscreen=2 # mine\n# keep me\n")
        self.write("usa/input.ini", "[controller]\nvibration = 5\n")
        self.run_test_play()
        self.assert_started_as_the_port_expects(self.wait_for_record())

        with open(os.path.join(self.run_dir, "settings.toml")) as f:
            text = f.read()
        self.assertTrue(text.startswith("# the port's own file\n[video]\nfullscreen = 0\n"), text)
        self.assertIn("\n# keep me\n", text)
        self.assertEqual(text.splitlines().count("[video]"), 1, text)
        settings = self.read_toml("settings.toml")
        video, audio, controller = settings["video"], settings["audio"], settings["controller"]
        # Passed through, and read back exactly as typed.
        self.assertEqual(video["vsync"], 'on" \\ [video]\nfullscreen = 0')
        self.assertEqual(video["crt_filter"], "C:\\shaders\\crt.glsl")
        # Clamped or fallen back.
        self.assertEqual(video["fullscreen"], 0)
        self.assertEqual(video["window_width"], 640)  # 4 lines high is raised to 240, 16:9 of which is below 640
        self.assertEqual(video["internal_resolution"], 240)
        self.assertEqual(video["monitor"], 0)
        self.assertEqual(video["brightness"], 150)
        self.assertEqual(video["upscaler_sharpness"], 100)
        self.assertEqual(video["upscaler"], "off")
        self.assertEqual(video["stretch"], False)
        self.assertEqual(video["fmv_fill"], True)
        self.assertEqual(video["sharpen"], 12)
        self.assertEqual((video["scanlines"], video["scanline_strength"]), (True, 1.0))
        self.assertEqual(audio, {"volume": 100, "latency_ms": 120, "spu_hq": False})
        self.assertEqual(controller["p1_device"], "gamepad")
        self.assertEqual(controller["deadzone"], 0)
        self.assertEqual(settings["launcher"], {"skip_launcher": True})

        state = self.read_toml(os.path.join("mods", "state.toml"))
        blocks = state["feature"]
        self.assertEqual(len(blocks), 3)
        self.assertEqual(blocks[0]["enabled"], True)  # not a yes or no: the feature's default
        self.assertEqual(blocks[1]["values"], {"rate": '60"\n[[feature]]'})

        ini = configparser.ConfigParser()
        ini.read(os.path.join(self.run_dir, "input.ini"))
        self.assertEqual(ini["controller"]["vibration"], "100")

    def test_no_input_file_of_the_port_none_is_made(self):
        self.run_test_play()
        self.wait_for_record()
        self.assertFalse(os.path.exists(os.path.join(self.run_dir, "input.ini")))

    def test_a_port_that_cannot_start_ends_the_test_run_at_once(self):
        os.chmod(self.port, stat.S_IRUSR | stat.S_IWUSR)
        self.run_test_play()
        self.assertFalse(os.path.exists(self.record))

    def screenshot(self, name, *switches):
        result = self.folder.run("--screenshot", "shot.bmp", "--offline", "--view", "hub:0", *switches)
        self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
        shot = self.folder.join("shot.bmp")
        if BINARY_DIR:
            with open(shot, "rb") as src, open(os.path.join(BINARY_DIR, "play-%s.bmp" % name), "wb") as dst:
                dst.write(src.read())
        return shot

    def launcher_settings(self):
        path = self.folder.join(GAME_ID + ".txt")
        if not os.path.exists(path):
            return ""
        with open(path) as f:
            return f.read()

    def test_the_play_button_by_hand(self):
        # The first A is the game page's Play, the second the dialog's first button: the note stays on.
        self.screenshot("first-play", "--press", "a,a", "--frames", "60")
        self.assert_started_as_the_port_expects(self.wait_for_record())
        self.assertNotIn("return_note_seen", self.launcher_settings())

        # The dialog's second button turns the note off for good, and starts the game as well.
        os.remove(self.record)
        os.remove(self.record + ".ended")
        self.screenshot("note-off", "--press", "a,right,a", "--frames", "60")
        self.assert_started_as_the_port_expects(self.wait_for_record())
        self.assertRegex(self.launcher_settings(), r"(?m)^return_note_seen\s*=\s*on\s*$")

        # Without the note, one A starts it.
        os.remove(self.record)
        os.remove(self.record + ".ended")
        self.screenshot("without-note", "--press", "a", "--frames", "40")
        self.assert_started_as_the_port_expects(self.wait_for_record())

    def test_the_play_button_with_a_port_that_cannot_start_keeps_the_launcher(self):
        with open(self.folder.join(GAME_ID + ".txt"), "w") as f:
            f.write("return_note_seen = on\n")
        os.chmod(self.port, stat.S_IRUSR | stat.S_IWUSR)
        shot = self.screenshot("cannot-start", "--press", "a", "--frames", "40")
        # The launcher drew on to the screenshot, with the error notice at the top.
        self.assertGreater(brightest(read_pixels(shot)[2], px(600), px(70), px(680), px(100)), 200, "the notice's text")
        self.assertFalse(os.path.exists(self.record))
        # The launcher's files were written for the port all the same.
        self.assertTrue(os.path.exists(os.path.join(self.run_dir, "settings.toml")))


if __name__ == "__main__":
    unittest.main()
