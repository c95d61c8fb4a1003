"""The download road end to end: the real launcher in a fresh base folder fetches, checks and installs the game's
port from the loopback release server with --test-download, updates it from a later release, and keeps the
installed version whenever a release cannot be had."""
import os
import sys
import unittest

sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import port_releases as pr  # noqa: E402

NO_CONNECTION = "Could not check for updates. Check your internet connection and try again."
FAILED_CHECK = "The download did not pass its check, so nothing was changed. Try again later."


class DownloadRun(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = pr.ReleaseServer()

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()

    def setUp(self):
        self.folder = pr.BaseFolder()
        self.game_dir = self.folder.join("games", pr.GAME_ID)

    def tearDown(self):
        self.folder.remove()

    def download(self, server_url=None):
        """One --test-download 0 run; returns the lines of download-test.txt."""
        result_file = self.folder.join("download-test.txt")
        if os.path.exists(result_file):
            os.remove(result_file)
        result = self.folder.run("--test-download", "0", TSK_RELEASE_SERVER=server_url or self.server.url)
        self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
        with open(result_file, "rb") as f:
            text = f.read().decode()
        self.assertTrue(text.endswith("\n"), text)
        self.assertNotIn("\r", text)
        return text[:-1].split("\n")

    def assert_installed(self, release):
        """The game folder holds exactly the release's files and its file list, nothing half-done anywhere."""
        expected = dict(release.files)
        expected["update-files.txt"] = release.manifest.encode()
        self.assertEqual(pr.tree(self.game_dir), expected)
        self.assertEqual(pr.side_files(self.folder.path), [])
        self.assertFalse(os.path.exists(self.folder.join("cache", "downloads", pr.GAME_ID)))

    def install_first(self):
        first = pr.Release(self.server, "1.0.0", pr.port_files("1.0.0"))
        pr.serve(self.server, [first])
        self.assertEqual(self.download(), ["%s version 1.0.0 is downloaded." % pr.TITLE, "state 1",
                                           "version 1.0.0"])
        self.assert_installed(first)
        return first

    def test_download_then_update(self):
        self.install_first()
        files = pr.port_files("1.1.0", {"shaders/track.glsl": b"// new in 1.1.0\n"})
        del files["shaders/kart.glsl"]  # dropped by the new version: retired
        second = pr.Release(self.server, "1.1.0", files)
        older = pr.Release(self.server, "0.9.0", pr.port_files("0.9.0"))
        pr.serve(self.server, [second, older])
        self.assertEqual(self.download(), ["%s is updated to version 1.1.0." % pr.TITLE, "state 1",
                                           "version 1.1.0"])
        self.assert_installed(second)
        # The check asked for one page of releases.
        lists = [r for r in self.server.requests() if r["path"] == pr.LIST_PATH]
        self.assertTrue(lists)
        self.assertEqual(lists[-1]["query"], "per_page=20")

    def test_settings_and_region_files_survive_an_update(self):
        self.install_first()
        kept = {
            "tobble_skidorama.toml": b"[launcher]\n",
            "usa/settings.toml": b"mine\n",
            "usa/saves/card1.mcd": b"\x01" * 128,
            "game/disc.txt": b"QRSU-00417\ndisc.cue\n",
        }
        for path, data in kept.items():
            full = os.path.join(self.game_dir, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "wb") as f:
                f.write(data)
        # A release that lists a file under a protected name must not install over it.
        second = pr.Release(self.server, "1.2.0", pr.port_files("1.2.0", {"usa/settings.toml": b"theirs\n"}))
        pr.serve(self.server, [second])
        self.assertEqual(self.download()[0], "%s is updated to version 1.2.0." % pr.TITLE)
        found = pr.tree(self.game_dir)
        for path, data in kept.items():
            self.assertEqual(found.get(path), data, path)
        self.assertEqual(found["usa/" + pr.PROGRAM], second.files["usa/" + pr.PROGRAM])

    def test_bad_releases_keep_the_installed_version(self):
        first = self.install_first()
        before = pr.tree(self.game_dir)
        newer = pr.port_files("2.0.0")
        other_game = pr.Release(self.server, "2.0.0", newer, asset_stem="GorlathRising")
        wrong_digest = pr.Release(self.server, "2.0.0", newer, sums_digest="ab" * 32)
        cases = [
            ("list answers 404", lambda: pr.serve(self.server, [], list_status=404, list_body="Not Found"),
             NO_CONNECTION, True),
            ("empty list", lambda: pr.serve(self.server, [], list_body="[]"),
             "You have the newest version (1.0.0).", False),
            ("no asset of the game", lambda: pr.serve(self.server, [other_game]),
             "You have the newest version (1.0.0).", False),
            ("wrong digest", lambda: pr.serve(self.server, [wrong_digest]), FAILED_CHECK, True),
        ]
        for name, arrange, message, _ in cases:
            with self.subTest(name):
                arrange()
                self.assertEqual(self.download(), [message, "state 1", "version 1.0.0"])
                self.assertEqual(pr.tree(self.game_dir), before)
                self.assertEqual(pr.side_files(self.folder.path), [])
        self.assertEqual(first.version, "1.0.0")

    def test_server_down(self):
        # A port nothing listens on: the address of a server that was stopped.
        stopped = pr.ReleaseServer()
        address = stopped.url
        stopped.stop()
        self.assertEqual(self.download(address), [NO_CONNECTION, "state 0", "version "])
        self.assertEqual(pr.side_files(self.folder.path), [])

    def test_automatic_update_at_start_with_nothing_new_stays_silent(self):
        first = self.install_first()
        before = pr.tree(self.game_dir)
        pr.serve(self.server, [first])
        # The launcher's own check asks the same repository; with it off, every list request is the game's.
        with open(self.folder.join(pr.GAME_ID + ".txt"), "w") as f:
            f.write("update_check = off\n")
        self.server_requests_before = len(self.server.requests())
        result = self.folder.run("--screenshot", "shot.bmp", "--frames", "60", TSK_RELEASE_SERVER=self.server.url)
        self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
        asked = [r for r in self.server.requests()[self.server_requests_before:] if r["path"] == pr.LIST_PATH]
        self.assertEqual(len(asked), 1)
        self.assertEqual(pr.tree(self.game_dir), before)
        self.assertEqual(pr.side_files(self.folder.path), [])

    def test_no_automatic_update_when_switched_off(self):
        self.install_first()
        with open(self.folder.join(pr.GAME_ID + ".txt"), "w") as f:
            f.write("update_check = off\nauto_update = off\n")
        count = len(self.server.requests())
        result = self.folder.run("--screenshot", "shot.bmp", "--frames", "5", TSK_RELEASE_SERVER=self.server.url)
        self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
        self.assertEqual([r for r in self.server.requests()[count:] if r["path"] == pr.LIST_PATH], [])


if __name__ == "__main__":
    unittest.main()
