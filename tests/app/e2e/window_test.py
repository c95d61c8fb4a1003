"""The real launcher's window on an X server of the test's own: its size and place from the launcher's setting, its
smallest size, the F11 switch in the running frame loop, and a normal end when the system asks it to quit."""
import os
import re
import shutil
import signal
import subprocess
import sys
import unittest

sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from launcher_run import (BaseFolder, PrivateDisplay, end_launcher, launcher_env, start_launcher,  # noqa: E402
                          wait_for)

SCREEN = (1280, 1024)
# 90 % of the screen, at most 1440 x 860, centred.
WINDOWED = (64, 82, 1152, 860)
FULL = (0, 0) + SCREEN


class LauncherWindow(unittest.TestCase):
    def setUp(self):
        if not shutil.which("xdotool") or not shutil.which("xwininfo") or not shutil.which("xprop"):
            self.skipTest("xdotool, xwininfo and xprop are needed")
        self.folder = BaseFolder()
        self.display = PrivateDisplay(*SCREEN)
        self.launcher = None

    def tearDown(self):
        if self.launcher and self.launcher.poll() is None:
            end_launcher(self.launcher)
        self.display.close()
        self.folder.remove()

    def tool(self, *args):
        result = subprocess.run(list(args), env=dict(os.environ, DISPLAY=self.display.name),
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=60)
        return result.stdout.decode(errors="replace")

    def geometry(self, window):
        """(x, y, width, height) of the window on the screen."""
        info = self.tool("xwininfo", "-id", window)
        values = [re.search(pattern + r":\s*(-?\d+)", info) for pattern in
                  ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height")]
        return tuple(int(v.group(1)) for v in values) if all(values) else None

    def start(self):
        self.assertTrue(self.display.name, "no display of the test's own could be started")
        env = launcher_env(self.folder.exe, DISPLAY=self.display.name)
        self.launcher = start_launcher([self.folder.exe, "--offline"], cwd=self.folder.path, env=env)
        found = wait_for(lambda: self.launcher.poll() is not None or self.tool(
            "xdotool", "search", "--onlyvisible", "--pid", str(self.launcher.pid)).split())
        if found is True or not found:
            _, err = end_launcher(self.launcher)
            self.fail("the launcher's window never showed: " + err.decode(errors="replace"))
        return found[0]

    def assert_geometry(self, window, expected, what):
        self.assertEqual(wait_for(lambda: self.geometry(window) == expected, 20.0) and self.geometry(window),
                         expected, what)

    def stop(self):
        # The system's request to quit ends the frame loop like closing the window does.
        self.launcher.send_signal(signal.SIGTERM)
        _, err = self.launcher.communicate(timeout=60)
        self.assertEqual(self.launcher.returncode, 0, err.decode(errors="replace"))

    def test_windowed_setting_gives_the_centred_window_and_f11_switches_it(self):
        with open(self.folder.join("tobble_skidorama.txt"), "w") as f:
            f.write("fullscreen = off\n")
        window = self.start()
        self.assert_geometry(window, WINDOWED, "90 % of the usable area, centred")
        # The smallest size is set just after the window shows.
        self.assertTrue(wait_for(lambda: "minimum size: 1024 by 640" in
                                 self.tool("xprop", "-id", window, "WM_NORMAL_HINTS"), 20.0),
                        self.tool("xprop", "-id", window, "WM_NORMAL_HINTS"))

        self.tool("xdotool", "key", "--window", window, "F11")
        self.assert_geometry(window, FULL, "F11: a borderless window over the whole display")
        self.tool("xdotool", "key", "--window", window, "F11")
        self.assert_geometry(window, WINDOWED, "F11 again: back to the centred window")
        self.stop()
        # The switch is not a setting: nothing was written at the end.
        with open(self.folder.join("tobble_skidorama.txt")) as f:
            self.assertEqual(f.read(), "fullscreen = off\n")

    def test_full_screen_by_default(self):
        window = self.start()
        self.assert_geometry(window, FULL, "no settings file: full screen")
        self.stop()


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
