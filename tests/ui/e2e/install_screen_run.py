"""Runs of the install screen for its end-to-end tests: the launcher on a display of the test's own, a stand-in
zenity as the file window, a screenshot of a face (kept in the build folder, to be looked at) and the marks every
face of the screen shows.

The screenshot comes after a number of frames, while the file window and an install run in real time; on a loaded
machine the frames would slow down and the copy would not. So the frames are held on what the launcher writes: the
stand-in zenity pauses the display while it notes its arguments, and an install holds it from the moment its staging
folder appears until it is gone."""
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "app", "e2e"))
from launcher_run import HeldFrames, PrivateDisplay  # noqa: E402
from screenshot_pixels import HEIGHT, WIDTH, brightest, px, read_pixels  # noqa: E402

BINARY_DIR = os.environ.get("QST_BINARY_DIR", "")


class InstallScreenRun:
    """For a TestCase whose `folder` is a BaseFolder and whose `tools` is a folder of stand-in tools; it calls
    start_display() in setUp and self.display.close() in tearDown. The record's file-window variable is
    `background_env`; screenshots are kept as `shot_prefix` + face + ".bmp"."""

    background_env = "TSK_TEST_BACKGROUND"
    shot_prefix = "install-screen-"

    def start_display(self):
        self.display = PrivateDisplay(1920, 1080)
        self.assertTrue(self.display.name, "no display of the test's own could be started")

    def fake_zenity(self, body):
        """A zenity of the test's own, first in PATH: with the launcher's display paused, it notes its arguments
        and its pid; then it runs `body`."""
        path = os.path.join(self.tools, "zenity")
        with open(path, "w") as f:
            f.write("#!/bin/sh\nkill -STOP %d\n"
                    "for a in \"$@\"; do printf '%%s\\n' \"$a\"; done > '%s/args.txt'\n"
                    "echo $$ > '%s/pid.txt'\nkill -CONT %d\n%s"
                    % (self.display.process.pid, self.tools, self.tools, self.display.process.pid, body))
        os.chmod(path, 0o755)

    def read_tool_file(self, name):
        with open(os.path.join(self.tools, name)) as f:
            return f.read().splitlines()

    def install_hold(self, game_id):
        """Holds the frames while the game's install runs: from its staging folder's appearance until it is gone
        (moved into place, or removed when the install failed or was cancelled)."""
        staging = self.folder.join("games", game_id, "game.part")
        return HeldFrames(self.display, lambda: os.path.isdir(staging), lambda: not os.path.exists(staging))

    def home_with_copies(self):
        """A home of the test's own, removed at the end, whose known folders the launcher's searches look in:
        the folder and the variables that point the launcher at it."""
        home = tempfile.mkdtemp(prefix="qst-home-")
        self.addCleanup(shutil.rmtree, home, True)
        return home, {"HOME": home, "XDG_CONFIG_HOME": os.path.join(home, ".config")}

    def run_launcher(self, *args, hold=None, env=None):
        result = self.folder.run("--screenshot", "shot.bmp", "--offline", *args, hold=hold,
                                 DISPLAY=self.display.name,
                                 PATH=self.tools + ":" + os.environ.get("PATH", "/usr/bin:/bin"),
                                 **{self.background_env: "1"}, **(env or {}))
        self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
        return result

    def run_screen(self, face, *switches, view="install:0", hold=None, env=None):
        self.run_launcher("--view", view, *switches, hold=hold, env=env)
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
