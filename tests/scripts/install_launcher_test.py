"""The install step of scripts/run: the built launcher goes into the user's data folder, runs from there, and a
second install keeps everything the launcher wrote beside it."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "app", "e2e"))
from launcher_run import LAUNCHER, SOURCE, launcher_env  # noqa: E402

SCRIPT = os.path.join(SOURCE, "scripts", "install-launcher")
PROGRAM = "TobbleSkidorama"


class InstallLauncherTest(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="qst-home-")
        self.build = os.path.join(self.work, "build")
        os.makedirs(self.build)
        shutil.copy2(LAUNCHER, os.path.join(self.build, PROGRAM))

    def tearDown(self):
        shutil.rmtree(self.work, ignore_errors=True)

    def install(self, **env_changes):
        env = dict(os.environ, HOME=os.path.join(self.work, "home"))
        env.pop("XDG_DATA_HOME", None)
        env.update(env_changes)
        out = subprocess.run(["bash", SCRIPT, self.build], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                             timeout=60)
        self.assertEqual(out.returncode, 0, out.stderr.decode(errors="replace"))
        return out.stdout.decode().strip()

    def test_a_second_install_keeps_what_the_launcher_wrote(self):
        data_home = os.path.join(self.work, "data")
        installed = self.install(XDG_DATA_HOME=data_home)
        home = os.path.join(data_home, "tobble-skidorama")
        self.assertEqual(installed, os.path.join(home, PROGRAM))
        self.assertTrue(os.access(installed, os.X_OK))

        # The installed launcher's base folder is its own: a test download writes its result and games folder there.
        run = subprocess.run([installed, "--test-download", "0", "--release-server", "http://127.0.0.1:9"],
                             cwd=self.work, env=launcher_env(installed), stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, timeout=120)
        self.assertEqual(run.returncode, 0, run.stderr.decode(errors="replace"))
        result = os.path.join(home, "download-test.txt")
        self.assertTrue(os.path.isfile(result))
        self.assertTrue(os.path.isdir(os.path.join(home, "games")))
        with open(result, "rb") as f:
            written = f.read()
        save = os.path.join(home, "games", "tobble_skidorama", "saves", "slot1.mcd")
        os.makedirs(os.path.dirname(save))
        with open(save, "wb") as f:
            f.write(b"memory card")
        before = os.stat(installed)

        # The same build again: the program is left as it is, and so is everything else.
        self.assertEqual(self.install(XDG_DATA_HOME=data_home), installed)
        self.assertEqual(os.stat(installed).st_ino, before.st_ino)

        # A changed build replaces the program alone.
        with open(os.path.join(self.build, PROGRAM), "ab") as f:
            f.write(b"\0")
        self.install(XDG_DATA_HOME=data_home)
        self.assertNotEqual(os.stat(installed).st_ino, before.st_ino)
        self.assertTrue(os.access(installed, os.X_OK))
        with open(result, "rb") as f:
            self.assertEqual(f.read(), written)
        with open(save, "rb") as f:
            self.assertEqual(f.read(), b"memory card")
        self.assertEqual(sorted(os.listdir(home)), sorted([PROGRAM, "download-test.txt", "games"]))

    def test_without_an_absolute_xdg_data_home_the_folder_is_under_home(self):
        expected = os.path.join(self.work, "home", ".local", "share", "tobble-skidorama", PROGRAM)
        self.assertEqual(self.install(), expected)
        self.assertEqual(self.install(XDG_DATA_HOME="relative/data"), expected)
        self.assertTrue(os.path.isfile(expected))


if __name__ == "__main__":
    unittest.main()
