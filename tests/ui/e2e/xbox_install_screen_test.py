"""The install screen of the launcher built on the Xbox 360 test record: the disc game's and the package game's
faces in screenshots (kept in the build folder, to be looked at), and a disc image, a package and an extracted
folder chosen in the file window (a stand-in zenity found through PATH), installed and landing on the game page."""
import os
import shutil
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "app", "e2e"))
from launcher_run import XBOX_LAUNCHER, BaseFolder  # noqa: E402
from screenshot_pixels import brightest, px  # noqa: E402
import xbox_copies  # noqa: E402

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from install_screen_run import InstallScreenRun  # noqa: E402

DISC_GAME, PACKAGE_GAME = 0, 1


def files_below(root):
    return sorted(os.path.relpath(os.path.join(d, n), root) for d, _, names in os.walk(root) for n in names)


class XboxInstallScreen(InstallScreenRun, unittest.TestCase):
    background_env = "HWM_TEST_BACKGROUND"  # the test record's
    shot_prefix = "xbox-install-screen-"

    def setUp(self):
        self.start_display()
        self.games = xbox_copies.games()
        self.folder = BaseFolder(XBOX_LAUNCHER)
        self.tools = tempfile.mkdtemp(prefix="qst-tools-")
        self.copies = tempfile.mkdtemp(prefix="qst-xbox-copies-")

    def tearDown(self):
        self.display.close()
        self.folder.remove()
        shutil.rmtree(self.tools, ignore_errors=True)
        shutil.rmtree(self.copies, ignore_errors=True)

    def choose_in_file_window(self, path):
        self.fake_zenity("printf '%%s\\n' '%s'\n" % path)

    def data_dir(self, game):
        return self.folder.join("games", self.games[game]["id"], "game")

    def expected_files(self, game):
        return files_below(xbox_copies.write("folder", self.games[game]["title_id"],
                                             os.path.join(self.copies, "expected")))

    def test_faces_of_both_kinds(self):
        for face, game in (("disc", DISC_GAME), ("package", PACKAGE_GAME)):
            with self.subTest(face):
                self.assert_install_screen(self.run_screen(face, "--frames", "30", view="install:%d" % game))

    def test_chosen_copies_install_and_land_on_the_game_page(self):
        sprint = self.games[PACKAGE_GAME]
        cases = [
            ("disc", DISC_GAME, "a", lambda: xbox_copies.write(
                "disc", self.games[DISC_GAME]["title_id"], os.path.join(self.copies, "disc", "Harrowmere (USA).iso")),
             "--title=Choose your %s disc image" % self.games[DISC_GAME]["title"]),
            ("package", PACKAGE_GAME, "a", lambda: xbox_copies.write(
                "package", sprint["title_id"], xbox_copies.package_path(os.path.join(self.copies, "pkg"),
                                                                       sprint["title_id"])),
             "--title=Choose your %s package (in its 000D0000 folder)" % sprint["title"]),
            # The second chooser asks for a folder.
            ("folder", PACKAGE_GAME, "down,a", lambda: xbox_copies.write(
                "folder", sprint["title_id"], os.path.join(self.copies, "extracted")),
             "--title=Choose the folder with your %s" % sprint["title"]),
        ]
        for face, game, presses, make, title in cases:
            with self.subTest(face):
                self.choose_in_file_window(make())
                rows = self.run_screen("installed-" + face, "--press", presses, "--frames", "90",
                                       view="install:%d" % game, hold=self.install_hold(self.games[game]["id"]))
                self.assertIn(title, self.read_tool_file("args.txt"))
                self.assertEqual(files_below(self.data_dir(game)), self.expected_files(game))
                self.assertFalse(os.path.exists(self.data_dir(game) + ".part"))
                self.assert_game_page_with_notice(rows)
                shutil.rmtree(os.path.join(self.copies, "expected"))

    def test_copies_found_on_the_pc_install_and_land_on_the_game_page(self):
        sprint = self.games[PACKAGE_GAME]
        drive = tempfile.mkdtemp(prefix="qst-drive-")
        self.addCleanup(shutil.rmtree, drive, True)
        # Where each copy lies: in a known folder, or on a drive, deep down a console's storage.
        cases = [
            ("disc", DISC_GAME, "disc", lambda home: os.path.join(home, "Desktop", "Harrowmere (USA).iso")),
            ("folder", PACKAGE_GAME, "folder", lambda home: os.path.join(home, "Documents", "Harrowmere Sprint")),
            ("package", PACKAGE_GAME, "package", lambda home: xbox_copies.package_path(drive, sprint["title_id"])),
        ]
        self.fake_zenity("exit 1\n")
        for face, game, kind, where in cases:
            with self.subTest(face):
                home, env = self.home_with_copies()
                env["QST_TEST_FIXED_DRIVES"] = drive
                path = xbox_copies.write(kind, self.games[game]["title_id"], where(home))
                self.assert_install_screen(self.run_screen("found-" + face, "--frames", "30",
                                                           view="install:%d" % game, env=env))
                rows = self.run_screen("found-%s-installed" % face, "--press", "a", "--frames", "90",
                                       view="install:%d" % game, env=env, hold=self.install_hold(self.games[game]["id"]))
                self.assertFalse(os.path.exists(os.path.join(self.tools, "pid.txt")), "the file window was opened")
                self.assertEqual(files_below(self.data_dir(game)), self.expected_files(game))
                self.assert_game_page_with_notice(rows)
                self.assertTrue(os.path.exists(path), "the user's copy stays where it was")
                shutil.rmtree(os.path.join(self.copies, "expected"))
                shutil.rmtree(drive)
                os.makedirs(drive)

    def test_another_games_copy_keeps_the_screen_with_its_error(self):
        other = self.games[DISC_GAME]
        self.choose_in_file_window(xbox_copies.write(
            "package", other["title_id"], xbox_copies.package_path(self.copies, other["title_id"])))
        rows = self.run_screen("wrong-package", "--press", "a", "--frames", "60", view="install:%d" % PACKAGE_GAME)
        self.assert_install_screen(rows)
        self.assertGreater(brightest(rows, px(600), px(70), px(680), px(100)), 200, "the error notice's text")
        self.assertFalse(os.path.exists(self.data_dir(PACKAGE_GAME)))


if __name__ == "__main__":
    unittest.main()
