"""The install screen in the real launcher, through its own switches: each face in a screenshot (kept in the build
folder, to be looked at), the file window as a child process (a stand-in zenity found through PATH), and a fixture
disc chosen in it, installed and landing on the game page.

A screenshot is taken after a number of frames, while the stand-in and the install run beside them. Each run draws
on an X server of the test's own, which is paused (and the frames with it) while that work runs: the stand-in
pauses it while it notes its arguments, and an install holds it from the moment its staging folder appears until
that folder is gone. So the frames a face needs never race the work it shows, however loaded the machine."""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "app", "e2e"))
from launcher_run import BaseFolder, HeldFrames, PrivateDisplay, launcher_env, wait_for  # noqa: E402
from screenshot_pixels import brightness, brightest, px, read_pixels  # noqa: E402

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from install_screen_run import BINARY_DIR, InstallScreenRun  # noqa: E402

GAME_ID = "tobble_skidorama"
SERIAL = "QRSU-00417"  # the record's USA disc


def region(rows, x0, y0, x1, y1):
    return b"".join(row[3 * x0:3 * x1] for row in rows[y0:y1])


def make_disc(folder, serial, size=0):
    """A PlayStation disc image of 2048-byte sectors with its cue sheet; `size` pads it without writing the bytes."""
    root = os.path.join(folder, "root")
    os.makedirs(root)
    boot = serial[:4] + "_" + serial[5:8] + "." + serial[8:]
    with open(os.path.join(root, "SYSTEM.CNF"), "wb") as f:
        f.write(("BOOT = cdrom:\\%s;1\r\nTCB = 4\r\nEVENT = 10\r\nSTACK = 801FFFF0\r\n" % boot).encode())
    with open(os.path.join(root, boot), "wb") as f:
        f.write(os.urandom(3000))
    image = os.path.join(folder, "Tobble Skidorama (USA).iso")
    subprocess.run(["genisoimage", "-quiet", "-V", "TESTDISC", "-sysid", "PLAYSTATION", "-o", image, root],
                   check=True, timeout=60)
    shutil.rmtree(root)
    if size:
        os.truncate(image, size)
    cue = os.path.join(folder, "Tobble Skidorama (USA).cue")
    with open(cue, "wb") as f:
        f.write(b'FILE "Tobble Skidorama (USA).iso" BINARY\r\n  TRACK 01 MODE1/2048\r\n    INDEX 01 00:00:00\r\n')
    return cue


class InstallScreen(InstallScreenRun, unittest.TestCase):
    def setUp(self):
        self.start_display()
        self.folder = BaseFolder()
        self.tools = tempfile.mkdtemp(prefix="qst-tools-")
        self.discs = tempfile.mkdtemp(prefix="qst-discs-")

    def tearDown(self):
        self.display.close()
        self.folder.remove()
        shutil.rmtree(self.tools, ignore_errors=True)
        shutil.rmtree(self.discs, ignore_errors=True)

    def test_choosers_face(self):
        rows = self.run_screen("choosers", "--frames", "30")
        self.assert_install_screen(rows)
        self.assertFalse(os.path.exists(os.path.join(self.tools, "pid.txt")), "no file window without a press")

    def test_file_window_open_face_and_its_end_at_exit(self):
        self.fake_zenity("exec sleep 600\n")
        choosers = self.run_screen("choosers-again", "--frames", "40")
        rows = self.run_screen("file-window-open", "--press", "a", "--frames", "40")
        self.assert_install_screen(rows)

        args = self.read_tool_file("args.txt")
        self.assertEqual(args[0], "--file-selection")
        self.assertIn("--title=Choose your Tobble Skidorama disc image", args)
        self.assertTrue(any(a.startswith("--attach=") and int(a[9:]) > 0 for a in args), args)
        # The launcher has ended its file window on the way out.
        pid = int(self.read_tool_file("pid.txt")[0])
        self.assertFalse(os.path.exists("/proc/%d" % pid), "the file window outlived the launcher")
        # The list changed: the chooser gave way to the way back to the open window.
        self.assertNotEqual(region(rows, px(48), px(146), px(720), px(420)),
                            region(choosers, px(48), px(146), px(720), px(420)))

    def test_install_running_face(self):
        # Far too large to be copied in the frames left once the copy has begun (the install is cancelled at the
        # end of the run); sparse, so it costs nothing here. The frames are held until the copy has begun.
        cue = make_disc(self.discs, SERIAL, size=2048 * 8 * 1024 * 1024)
        self.fake_zenity("printf '%%s\\n' '%s'\n" % cue)
        copy = self.folder.join("games", GAME_ID, "game.part", "Tobble Skidorama (USA).iso.part")
        hold = HeldFrames(self.display, lambda: os.path.isdir(os.path.dirname(copy)),
                          lambda: os.path.exists(copy) and os.path.getsize(copy) > 0)
        rows = self.run_screen("install-running", "--press", "a", "--frames", "30", hold=hold)
        self.assertTrue(hold.held, "the install had not begun when the screenshot was taken")
        self.assert_install_screen(rows)
        # The progress row's bar, 36 units below the list's top, from 24 units inside it to 24 short of its right.
        bar_y = px(146 + 39)
        dim = min(brightness(rows, x, bar_y) for x in range(px(48 + 40), px(720 - 40)))
        self.assertGreater(dim, 25, "the progress bar's track runs the whole width")
        # Leaving the launcher cancelled the install: the game's data folder was never made.
        self.assertFalse(os.path.exists(self.folder.join("games", GAME_ID, "game")))

    def test_chosen_disc_installs_and_lands_on_the_game_page(self):
        cue = make_disc(self.discs, SERIAL)
        self.fake_zenity("printf '%%s\\n' '%s'\n" % cue)
        rows = self.run_screen("installed-game-page", "--press", "a", "--frames", "90", hold=self.install_hold(GAME_ID))
        data = self.folder.join("games", GAME_ID, "game")
        self.assertTrue(os.path.isfile(os.path.join(data, "Tobble Skidorama (USA).iso")), os.listdir(self.folder.path))
        self.assertFalse(os.path.exists(data + ".part"))
        self.assert_game_page_with_notice(rows)

    def test_from_the_game_page_a_chosen_disc_installs_and_the_game_is_ready(self):
        # The port is there, its data is not: the game page's main button leads to the install screen.
        port = self.folder.join("games", GAME_ID, "usa", "Tobble_Skidorama_Recompiled")
        os.makedirs(os.path.dirname(port))
        with open(port, "wb") as f:
            f.write(b"MZ port")
        cue = make_disc(self.discs, SERIAL)
        self.fake_zenity("printf '%%s\\n' '%s'\n" % cue)
        # The first A opens the install screen, the second its chooser.
        self.run_launcher("--view", "hub:0", "--press", "a,a", "--frames", "120", hold=self.install_hold(GAME_ID))
        if BINARY_DIR:
            shutil.copyfile(self.folder.join("shot.bmp"), os.path.join(BINARY_DIR, "install-screen-ready-game-page.bmp"))
        self.assertTrue(os.path.isfile(self.folder.join("games", GAME_ID, "game", "Tobble Skidorama (USA).iso")))
        _, _, rows = read_pixels(self.folder.join("shot.bmp"))
        self.assertGreater(brightest(rows, px(600), px(70), px(680), px(100)), 200, "the install's notice")

    def test_a_copy_found_on_the_pc_installs_and_lands_on_the_game_page(self):
        home, env = self.home_with_copies()
        cue = make_disc(os.path.join(home, "Desktop"), SERIAL)
        make_disc(os.path.join(home, "Documents", "other"), "QRSX-90001")  # another game's: not offered
        self.fake_zenity("exit 1\n")
        choosers = self.run_screen("choosers-before-copies", "--frames", "30")
        found = self.run_screen("found-copy", "--frames", "30", env=env)
        self.assert_install_screen(found)
        # The found copy's row comes first, above the choosers, and the screen's list grows by it.
        self.assertNotEqual(region(found, px(48), px(146), px(720), px(420)),
                            region(choosers, px(48), px(146), px(720), px(420)))

        # One press on it installs it: no file window, and the game page opens.
        rows = self.run_screen("found-copy-installed", "--press", "a", "--frames", "90", env=env,
                               hold=self.install_hold(GAME_ID))
        self.assertFalse(os.path.exists(os.path.join(self.tools, "pid.txt")), "the file window was opened")
        data = self.folder.join("games", GAME_ID, "game")
        self.assertTrue(os.path.isfile(os.path.join(data, "Tobble Skidorama (USA).iso")), os.listdir(self.folder.path))
        self.assertFalse(os.path.exists(data + ".part"))
        self.assert_game_page_with_notice(rows)
        self.assertTrue(os.path.isfile(cue), "the user's copy stays where it was")

    def test_another_games_disc_keeps_the_screen_with_its_error(self):
        cue = make_disc(self.discs, "QRSX-90001")
        self.fake_zenity("printf '%%s\\n' '%s'\n" % cue)
        rows = self.run_screen("wrong-disc", "--press", "a", "--frames", "60")
        self.assert_install_screen(rows)
        self.assertGreater(brightest(rows, px(600), px(70), px(680), px(100)), 200, "the error notice's text")
        self.assertFalse(os.path.exists(self.folder.join("games", GAME_ID, "game")))


class RealFileWindow(unittest.TestCase):
    """The real launcher, left running as a user runs it, and the real zenity: Enter on the chooser opens it, a
    fixture disc's path is typed into it, and the disc is installed."""

    def setUp(self):
        if not shutil.which("zenity") or not shutil.which("xdotool"):
            self.skipTest("zenity and xdotool are needed")
        self.folder = BaseFolder()
        self.discs = tempfile.mkdtemp(prefix="qst-discs-")
        self.tools = tempfile.mkdtemp(prefix="qst-tools-")
        # The sanitised launcher runs with the sanitizer's runtime preloaded, which its children inherit; zenity
        # would then end with the runtime's leak report and its exit code. It runs as itself, without it.
        shim = os.path.join(self.tools, "zenity")
        with open(shim, "w") as f:
            f.write("#!/bin/sh\nexec env -u LD_PRELOAD '%s' \"$@\"\n" % shutil.which("zenity"))
        os.chmod(shim, 0o755)
        self.display = PrivateDisplay()
        self.launcher = None

    def tearDown(self):
        if self.launcher and self.launcher.poll() is None:
            self.launcher.kill()
            self.launcher.communicate()
        self.display.close()
        self.folder.remove()
        shutil.rmtree(self.discs, ignore_errors=True)
        shutil.rmtree(self.tools, ignore_errors=True)

    def xdotool(self, *args):
        """xdotool's output words; none when it did not end in time (--sync waits for ever on a window that
        cannot take the focus)."""
        try:
            result = subprocess.run(["xdotool", *args], env=dict(os.environ, DISPLAY=self.display.name),
                                    stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=10)
        except subprocess.TimeoutExpired:
            return []
        return result.stdout.decode(errors="replace").split()

    def children_of_launcher(self):
        result = subprocess.run(["pgrep", "-P", str(self.launcher.pid)], stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL)
        return result.stdout.split()

    def test_a_disc_typed_into_zenity_is_installed(self):
        self.assertTrue(self.display.name, "no display of the test's own could be started")
        cue = make_disc(self.discs, SERIAL)
        env = launcher_env(self.folder.exe, DISPLAY=self.display.name, GSETTINGS_BACKEND="memory",
                           TSK_TEST_BACKGROUND=None, PATH=self.tools + ":" + os.environ.get("PATH", "/usr/bin:/bin"))
        self.launcher = subprocess.Popen([self.folder.exe, "--offline", "--view", "install:0"], cwd=self.folder.path,
                                         env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        window = wait_for(lambda: self.xdotool("search", "--onlyvisible", "--pid", str(self.launcher.pid)))
        self.assertTrue(window, "the launcher's window never showed")
        window = window[0]

        # Enter on the first row, "Choose disc image"; pressed again until the file window's process starts, since
        # a key that comes before the window has the focus is lost. Pressing once it started would only bring the
        # launcher forward again.
        def dialog_shown():
            if not self.children_of_launcher():
                self.xdotool("windowfocus", "--sync", window)
                self.xdotool("key", "Return")
            return wait_for(lambda: self.xdotool("search", "--onlyvisible", "--name",
                                                 "^Choose your Tobble Skidorama disc image$"), 3.0)
        dialog = wait_for(dialog_shown)
        self.assertTrue(dialog, "zenity's window never showed")
        # Without a window manager nothing settles who keeps the focus once the file window maps, so the test
        # gives it the focus itself before it types; the raise has a test of its own against a real window.

        # The file list loads after the window shows and may swallow early keys, so the path is typed until the
        # dialog closes with it.
        data = self.folder.join("games", GAME_ID, "game")
        for _ in range(15):
            if not self.xdotool("search", "--onlyvisible", "--name", "^Choose your Tobble Skidorama disc image$"):
                break
            self.xdotool("windowfocus", "--sync", dialog[0])
            self.xdotool("key", "ctrl+l", "ctrl+a")
            self.xdotool("type", "--delay", "5", cue)
            self.xdotool("key", "Return")
            wait_for(lambda: not self.xdotool("search", "--onlyvisible", "--name",
                                              "^Choose your Tobble Skidorama disc image$"), 1.0)
        self.assertTrue(wait_for(lambda: os.path.isfile(os.path.join(data, "Tobble Skidorama (USA).iso"))
                                 and os.path.isfile(os.path.join(data, "disc.txt")) or
                                 self.launcher.poll() is not None, 120.0), "the disc was not installed")
        self.assertIsNone(self.launcher.poll(), "the launcher ended by itself")

        # Closed as the system closes it; it ends cleanly.
        self.launcher.send_signal(signal.SIGTERM)
        _, err = self.launcher.communicate(timeout=60)
        self.assertEqual(self.launcher.returncode, 0, err.decode(errors="replace"))
        self.assertTrue(os.path.isfile(os.path.join(data, "Tobble Skidorama (USA).iso")))
        self.assertFalse(os.path.exists(data + ".part"))


if __name__ == "__main__":
    unittest.main()
