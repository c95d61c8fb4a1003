"""End-to-end runs of the real launcher, copied into a fresh base folder, under the test display."""
import os
import struct
import sys
import unittest

sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from launcher_run import BaseFolder  # noqa: E402


def read_bmp(path):
    """Header fields of a BMP, checked against its own size; raises on anything malformed."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:2] != b"BM":
        raise ValueError("not a BMP")
    size, _, offset = struct.unpack_from("<IIi", data, 2)
    hsize, width, height, planes, bpp, compression, image_size = struct.unpack_from("<IiiHHII", data, 14)
    stride = (width * 3 + 3) // 4 * 4
    if size != len(data) or image_size != stride * abs(height) or offset + image_size != len(data):
        raise ValueError("sizes do not agree: %d %d %d" % (size, len(data), image_size))
    return {"width": width, "height": height, "bpp": bpp, "planes": planes, "compression": compression,
            "header": hsize}


class LauncherRun(unittest.TestCase):
    def setUp(self):
        self.folder = BaseFolder()
        self.base = self.folder.path

    def tearDown(self):
        self.folder.remove()

    def run_launcher(self, *args, **changes):
        return self.folder.run(*args, **changes)

    def test_screenshot_of_three_frames(self):
        self.assertIn("DISPLAY", os.environ, "run under xvfb-run")
        shot = os.path.join(self.base, "out.bmp")
        result = self.run_launcher("--screenshot", "out.bmp", "--offline", "--frames", "3")
        self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
        bmp = read_bmp(shot)
        self.assertEqual((bmp["width"], bmp["height"]), (1440, 860))
        self.assertEqual((bmp["bpp"], bmp["planes"], bmp["compression"], bmp["header"]), (24, 1, 0, 40))
        self.assertTrue(os.path.isdir(os.path.join(self.base, "games")))
        # Screenshot mode writes no settings of its own.
        self.assertFalse(os.path.exists(os.path.join(self.base, "tobble_skidorama.txt")))

    def test_zero_frames_still_draws_one(self):
        result = self.run_launcher("--screenshot", "zero.bmp", "--frames", "0", "--offline")
        self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
        self.assertEqual(read_bmp(os.path.join(self.base, "zero.bmp"))["width"], 1440)

    def test_unwritable_screenshot_fails_with_a_sentence_naming_the_path(self):
        for path in (os.path.join(self.base, "no", "such", "shot.bmp"), os.path.join("missing", "shot.bmp")):
            with self.subTest(path=path):
                result = self.run_launcher("--screenshot", path, "--frames", "1", "--offline")
                err = result.stderr.decode(errors="replace")
                self.assertEqual(result.returncode, 1, err)
                self.assertIn("Could not write the screenshot to %s: its folder does not exist." % path, err)
                self.assertFalse(os.path.exists(os.path.join(self.base, "missing")))

    def test_test_install_without_path_is_ignored(self):
        result = self.run_launcher("--screenshot", "s.bmp", "--frames", "1", "--test-install", "0")
        self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
        self.assertFalse(os.path.exists(os.path.join(self.base, "install-test.txt")))
        self.assertTrue(os.path.exists(os.path.join(self.base, "s.bmp")))

    def test_test_install_writes_its_result_file(self):
        not_a_disc = os.path.join(self.base, "notes.txt")
        with open(not_a_disc, "w") as f:
            f.write("not a disc\n")
        result = self.run_launcher("--screenshot", "s.bmp", "--test-install", "0", not_a_disc)
        self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
        with open(os.path.join(self.base, "install-test.txt"), "rb") as f:
            lines = f.read().decode().split("\n")
        self.assertEqual(len(lines), 4, lines)  # three lines, each ending in LF
        self.assertTrue(lines[0], "the job's error sentence comes first")
        self.assertIn(lines[1], ("state 0", "state 1"))
        self.assertEqual(lines[2], "version ")
        self.assertEqual(lines[3], "")
        self.assertEqual([n for n in os.listdir(self.base) if n.startswith("install-test.txt.")], [])
        # The run ended before the screenshot frame.
        self.assertFalse(os.path.exists(os.path.join(self.base, "s.bmp")))

    def test_windowed_run_of_a_game_that_cannot_start_ends_on_the_first_frame(self):
        # The normal start (sound device, full screen or the centred window), one frame and the whole shutdown.
        for fullscreen in ("on", "off"):
            with self.subTest(fullscreen=fullscreen):
                with open(os.path.join(self.base, "tobble_skidorama.txt"), "w") as f:
                    f.write("fullscreen = %s\n" % fullscreen)
                result = self.run_launcher("--test-play", "0")
                self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
                self.assertTrue(os.path.isdir(os.path.join(self.base, "games")))

    def test_no_display_fails_with_a_sentence(self):
        result = self.run_launcher("--offline", DISPLAY=None, WAYLAND_DISPLAY=None, SDL_VIDEODRIVER=None)
        self.assertEqual(result.returncode, 1, result.stderr.decode(errors="replace"))
        self.assertTrue(result.stderr.strip(), "the failure is also printed")


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
