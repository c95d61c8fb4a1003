"""The Xbox 360 installs end to end: the launcher built on the Xbox 360 test record, in a fresh base folder, copies
a disc image, a package and an extracted folder made here into its games' data folders with --test-install, and
keeps the previous data for every copy it refuses."""
import os
import shutil
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "app", "e2e"))
from launcher_run import XBOX_LAUNCHER, BaseFolder  # noqa: E402
import xbox_copies  # noqa: E402

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import port_releases as pr  # noqa: E402

DISC_GAME, PACKAGE_GAME = 0, 1


class XboxInstallRun(unittest.TestCase):
    def setUp(self):
        self.games = xbox_copies.games()
        self.assertEqual([g["source_kind"] for g in self.games], [0, 1], "a disc game and a package game")
        self.folder = BaseFolder(XBOX_LAUNCHER)
        self.copies = tempfile.mkdtemp(prefix="qst-xbox-copies-")
        # Each port is on this PC already: its program and its file list.
        for game in self.games:
            game_dir = self.folder.join("games", game["id"])
            os.makedirs(game_dir)
            with open(os.path.join(game_dir, game["exe"]), "wb") as f:
                f.write(b"port")
            with open(os.path.join(game_dir, "update-files.txt"), "w") as f:
                f.write(pr.manifest_text("1.0.0", {game["exe"]: b"port"}))

    def tearDown(self):
        self.folder.remove()
        shutil.rmtree(self.copies, ignore_errors=True)

    def data_dir(self, game):
        return self.folder.join("games", self.games[game]["id"], "game")

    def ready(self, game):
        return ["Installed. Your copy of %s is ready to play." % self.games[game]["title"], "state 2",
                "version 1.0.0"]

    def install(self, game, path):
        """One --test-install run; returns the lines of install-test.txt."""
        result_file = self.folder.join("install-test.txt")
        if os.path.exists(result_file):
            os.remove(result_file)
        result = self.folder.run("--test-install", str(game), path)
        self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
        with open(result_file, "rb") as f:
            text = f.read().decode()
        self.assertTrue(text.endswith("\n"), text)
        return text[:-1].split("\n")

    def copy_of(self, game, kind, name):
        """A copy of the game in a folder of its own; the path to choose, and the files it must give."""
        title_id = self.games[game]["title_id"]
        folder = os.path.join(self.copies, name)
        expected = xbox_copies.write("folder", title_id, os.path.join(self.copies, name + "-files"))
        if kind == "disc":
            path = xbox_copies.write("disc", title_id, os.path.join(folder, "Harrowmere (USA).iso"))
        elif kind == "package":
            path = xbox_copies.write("package", title_id, xbox_copies.package_path(folder, title_id))
        elif kind == "package folder":
            xbox_copies.write("package", title_id, xbox_copies.package_path(folder, title_id))
            path = folder
        else:
            path = xbox_copies.write("folder", title_id, os.path.join(folder, "extracted"))
        return path, pr.tree(expected)

    def test_each_kind_of_copy_is_installed(self):
        cases = [
            ("a disc image", DISC_GAME, "disc"),
            ("a package file", PACKAGE_GAME, "package"),
            ("the folder a package is in", PACKAGE_GAME, "package folder"),
            ("an extracted folder", PACKAGE_GAME, "folder"),
        ]
        for number, (name, game, kind) in enumerate(cases):
            with self.subTest(name):
                # Data of an earlier install, which the new copy replaces whole.
                os.makedirs(self.data_dir(game), exist_ok=True)
                with open(os.path.join(self.data_dir(game), "only-in-the-old-copy.bin"), "wb") as f:
                    f.write(b"old")
                path, files = self.copy_of(game, kind, "copy%d" % number)
                self.assertEqual(self.install(game, path), self.ready(game))
                self.assertEqual(pr.tree(self.data_dir(game)), files)
                self.assertIn("default.xex", files)
                self.assertEqual(pr.side_files(self.folder.path), [])

    def test_other_copies_are_refused_and_keep_the_installed_data(self):
        for game, kind in ((DISC_GAME, "disc"), (PACKAGE_GAME, "package")):
            path, _ = self.copy_of(game, kind, "installed%d" % game)
            self.assertEqual(self.install(game, path), self.ready(game))
        before = {game: pr.tree(self.data_dir(game)) for game in (DISC_GAME, PACKAGE_GAME)}

        disc, sprint = self.games[DISC_GAME], self.games[PACKAGE_GAME]
        unknown = xbox_copies.UNKNOWN_TITLE_ID
        cases = [
            ("the other game's disc", DISC_GAME, "disc", sprint["title_id"],
             "That file is the Xbox 360 disc of %s, not %s. Choose the %s disc image."
             % (sprint["title"], disc["title"], disc["title"])),
            ("an unknown game's disc", DISC_GAME, "disc", unknown,
             "That file is an Xbox 360 disc of another game (title ID %08X), not %s. Choose the %s disc image."
             % (unknown, disc["title"], disc["title"])),
            ("a package for the disc game", DISC_GAME, "package", disc["title_id"],
             "That file is not an Xbox 360 disc image. Choose the .iso file you made from your %s disc."
             % disc["title"]),
            ("the other game's package", PACKAGE_GAME, "package", disc["title_id"],
             "That is %s, not %s. Choose your %s package." % (disc["title"], sprint["title"], sprint["title"])),
            ("an unknown game extracted", PACKAGE_GAME, "folder", unknown,
             "That is another game (title ID %08X), not %s. Choose your %s package."
             % (unknown, sprint["title"], sprint["title"])),
            ("a disc image for the package game", PACKAGE_GAME, "disc", sprint["title_id"],
             "No Xbox 360 game package was found there. Choose the %s package file (in its 000D0000 folder), the "
             "folder holding it, or a folder it was extracted to." % sprint["title"]),
        ]
        for number, (name, game, kind, title_id, message) in enumerate(cases):
            with self.subTest(name):
                folder = os.path.join(self.copies, "refused%d" % number)
                if kind == "disc":
                    path = xbox_copies.write("disc", title_id, os.path.join(folder, "game.iso"))
                elif kind == "package":
                    path = xbox_copies.write("package", title_id, xbox_copies.package_path(folder, title_id))
                else:
                    path = xbox_copies.write("folder", title_id, os.path.join(folder, "extracted"))
                self.assertEqual(self.install(game, path), [message, "state 2", "version 1.0.0"])
                self.assertEqual(pr.tree(self.data_dir(game)), before[game])
                self.assertEqual(pr.side_files(self.folder.path), [])


if __name__ == "__main__":
    unittest.main()
