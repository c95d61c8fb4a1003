"""Runs of the install screen for its end-to-end tests: a stand-in zenity as the file window, a screenshot of a
face (kept in the build folder, to be looked at) and the marks every face of the screen shows."""
import os
import shutil
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "app", "e2e"))
from screenshot_pixels import HEIGHT, WIDTH, brightest, px, read_pixels  # noqa: E402

BINARY_DIR = os.environ.get("QST_BINARY_DIR", "")


class InstallScreenRun:
    """For a TestCase whose `folder` is a BaseFolder and whose `tools` is a folder of stand-in tools. The record's
    file-window variable is `background_env`; screenshots are kept as `shot_prefix` + face + ".bmp"."""

    background_env = "TSK_TEST_BACKGROUND"
    shot_prefix = "install-screen-"

    def fake_zenity(self, body):
        """A zenity of the test's own, first in PATH: it notes its arguments and its pid, then runs `body`."""
        path = os.path.join(self.tools, "zenity")
        with open(path, "w") as f:
            f.write("#!/bin/sh\nfor a in \"$@\"; do printf '%%s\\n' \"$a\"; done > '%s/args.txt'\n"
                    "echo $$ > '%s/pid.txt'\n%s" % (self.tools, self.tools, body))
        os.chmod(path, 0o755)

    def read_tool_file(self, name):
        with open(os.path.join(self.tools, name)) as f:
            return f.read().splitlines()

    def run_screen(self, face, *switches, view="install:0"):
        result = self.folder.run("--screenshot", "shot.bmp", "--offline", "--view", view, *switches,
                                 PATH=self.tools + ":" + os.environ.get("PATH", "/usr/bin:/bin"),
                                 **{self.background_env: "1"})
        self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
        shot = self.folder.join("shot.bmp")
        if BINARY_DIR:
            shutil.copyfile(shot, os.path.join(BINARY_DIR, "%s%s.bmp" % (self.shot_prefix, face)))
        w, h, rows = read_pixels(shot)
        self.assertEqual((w, h), (WIDTH, HEIGHT))
        return rows

    def assert_install_screen(self, rows):
        """The heading and the panel about the supported copy, which every face but a finished install's keeps."""
        self.assertGreater(brightest(rows, px(72), px(92), px(330), px(122)), 200, "the heading")
        self.assertGreater(brightest(rows, px(772), px(110), px(920), px(134)), 200, "the panel's heading")

    def assert_game_page_with_notice(self, rows):
        """The game page, under a notice: no panel where the install screen has its own."""
        self.assertLess(brightest(rows, px(772), px(110), px(920), px(134)), 200)
        self.assertGreater(brightest(rows, px(600), px(70), px(680), px(100)), 200, "the notice's text")
