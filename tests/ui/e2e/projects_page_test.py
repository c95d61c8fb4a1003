"""The projects page in the real launcher, reached with --view projects: without any information or picture (offline,
nothing cached), with the information and pictures of the loopback release server and then from the cache it left
behind, and the second port installed from its releases by A and started by the next A."""
import json
import os
import stat
import struct
import sys
import time
import unittest
import zipfile
import zlib

sys.dont_write_bytecode = True  # keep the source tree clean
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "app", "e2e"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "install", "e2e"))
from launcher_run import BaseFolder  # noqa: E402
from port_releases import ReleaseServer, manifest_text  # noqa: E402
from screenshot_pixels import HEIGHT, WIDTH, brightest, colour_count, px, read_pixels  # noqa: E402

BINARY_DIR = os.environ.get("QST_BINARY_DIR", "")
OWNER = "Quarrystone"
SECOND_PORT_REPO = "gorlath-recompiled"
# The catalogue's rows with their card pictures, in order; the first also has a hero picture.
ROWS = [("gorlath-recompiled", "https://pictures.gridvault.example/grid/eccebbd126ca8d47febd3527a8ad9e37.png"),
        ("quillmoor-castle-recompiled", "https://pictures.gridvault.example/grid/77b2b353d3e68de96271c1d6d7544e57.png"),
        ("vantaro-skies-recompiled", "https://pictures.gridvault.example/grid/c15fb41daad2b6e206a4f76cb0d83403.png")]
HERO = "https://pictures.gridvault.example/hero/c2dc5a282943fa0998295ee03ee0c091.png"
CARD_COLOURS = [(220, 40, 40), (40, 60, 220), (230, 200, 30)]
HERO_COLOUR = (30, 200, 60)
TILE_BODY = (44, 46, 54)


def png(width, height, rgb):
    """A solid picture, encoded with the standard library."""
    raw = b"".join(b"\x00" + bytes(rgb) * width for _ in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def answer(repo, description, stars):
    return json.dumps({"id": 7, "full_name": "%s/%s" % (OWNER, repo), "description": description,
                       "pushed_at": "2025-03-07T10:00:00Z", "stargazers_count": stars})


def tile_centre(i):
    """A grid tile's centre in pixels: 216 x 100.96 units from (556, 150), 230 and 114.96 apart."""
    return px(556 + 230 * (i % 3) + 108), px(150 + 114.95652 * (i // 3) + 50)


def pixel(rows, x, y):
    b, g, r = rows[y][3 * x:3 * x + 3]
    return r, g, b


def near(colour, expected, slack=12):
    return all(abs(a - b) <= slack for a, b in zip(colour, expected))


class ProjectsPage(unittest.TestCase):
    def setUp(self):
        self.assertIn("DISPLAY", os.environ, "run under xvfb-run")
        self.folder = BaseFolder()
        # The launcher's own check would ask the same server; it has nothing to do with this page.
        with open(self.folder.join("tobble_skidorama.txt"), "w") as f:
            f.write("update_check = off\n")
        self.server = ReleaseServer()

    def tearDown(self):
        self.server.stop()
        self.folder.remove()

    def shot(self, name, *switches, online=True):
        args = ["--screenshot", "shot.bmp", "--view", "projects"] + list(switches)
        if not online:
            args.append("--offline")
        result = self.folder.run(*args, TSK_RELEASE_SERVER=self.server.url)
        self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
        shot = self.folder.join("shot.bmp")
        if BINARY_DIR:
            with open(shot, "rb") as src, open(os.path.join(BINARY_DIR, "projects-%s.bmp" % name), "wb") as dst:
                dst.write(src.read())
        w, h, rows = read_pixels(shot)
        self.assertEqual((w, h), (WIDTH, HEIGHT))
        self.assertGreater(colour_count(rows), 50, "the screenshot is blank")
        return rows

    def serve_information_and_pictures(self):
        routes = []
        for k, (repo, card) in enumerate(ROWS):
            routes.append({"path": "/repos/%s/%s" % (OWNER, repo), "body": answer(repo, "Project %d." % k, k)})
            name = "card%d.png" % k
            with open(self.server.file_path(name), "wb") as f:
                f.write(png(214, 100, CARD_COLOURS[k]))
            routes.append({"path": "/art/" + card[len("https://"):], "file": self.server.file_path(name)})
        with open(self.server.file_path("hero.png"), "wb") as f:
            f.write(png(192, 108, HERO_COLOUR))
        routes.append({"path": "/art/" + HERO[len("https://"):], "file": self.server.file_path("hero.png")})
        self.server.set_routes(routes)

    def assert_page_frame(self, rows):
        # The breadcrumb, the focused project's bold title at (48, 96), the white first button and the hint bar.
        self.assertGreaterEqual(brightest(rows, px(48), px(20), px(300), px(42)), 200)
        self.assertGreaterEqual(brightest(rows, px(48), px(98), px(400), px(130)), 230)
        self.assertGreaterEqual(brightest(rows, px(700), int(HEIGHT - 43 * 1.125), WIDTH - px(42),
                                          int(HEIGHT - 9 * 1.125)), 180)
        # The focused first tile has its ring, 4 units outside its grown edge; the second tile none.
        self.assertGreaterEqual(brightest(rows, px(549) - 3, px(190), px(549) + 3, px(210)), 180)
        self.assertLess(brightest(rows, px(556 + 230 - 4) - 2, px(190), px(556 + 230 - 4) + 2, px(210)), 120)

    @staticmethod
    def badge_tail(rows):
        """Whether each pixel across the part of the first tile's badge that only "Can be installed" covers shows
        the tile's body."""
        return [near(pixel(rows, x, px(236)), TILE_BODY) for x in range(px(618), px(642))]

    def test_without_information_or_pictures(self):
        rows = self.shot("without-pictures", online=False)
        self.assert_page_frame(rows)
        self.assertEqual(self.server.requests(), [])
        # Before the install the badge is the longer "Can be installed".
        self.assertLess(sum(self.badge_tail(rows)), len(self.badge_tail(rows)) // 2)
        # Every tile is its plain body with its title; its middle holds no picture.
        for i in range(9):
            x, y = tile_centre(i)
            self.assertTrue(near(pixel(rows, x, y + px(30)), TILE_BODY), (i, pixel(rows, x, y + px(30))))
        # The title in the tile's top-left corner, white.
        self.assertGreaterEqual(brightest(rows, px(556 + 230 + 12), px(150 + 12), px(556 + 230 + 150),
                                          px(150 + 30)), 200)
        # No hero behind the page: the background stays dark.
        self.assertLess(max(pixel(rows, px(1000), px(640))), 40)

    def test_with_pictures_from_the_server_then_from_the_cache(self):
        self.serve_information_and_pictures()
        rows = self.shot("with-pictures")
        self.assert_page_frame(rows)
        for i, colour in enumerate(CARD_COLOURS):
            x, y = tile_centre(i)
            self.assertTrue(near(pixel(rows, x, y), colour), (i, pixel(rows, x, y)))
        self.assertTrue(near(pixel(rows, *tile_centre(3)), TILE_BODY, 20))  # a row the server has no picture for
        # The hero picture behind the page: green shows through the shade above the grid.
        greens = [pixel(rows, x, y) for x in range(px(600), px(1240), 20) for y in range(px(60), px(140), 10)]
        self.assertTrue(any(g > r + 40 and g > b + 40 for r, g, b in greens), greens[:5])
        cache = self.folder.join("cache", "projects")
        self.assertEqual(sorted(n for n in os.listdir(cache) if n.startswith(SECOND_PORT_REPO)),
                         [SECOND_PORT_REPO + ".json", SECOND_PORT_REPO + "_card.png", SECOND_PORT_REPO + "_hero.png"])

        # Offline, with nothing served any more, the cache gives the same page.
        self.server.set_routes([])
        count = len(self.server.requests())
        cached = self.shot("from-the-cache", online=False)
        self.assertEqual(len(self.server.requests()), count)
        for i, colour in enumerate(CARD_COLOURS):
            x, y = tile_centre(i)
            self.assertTrue(near(pixel(cached, x, y), colour), (i, pixel(cached, x, y)))
        self.assertEqual(cached[px(110)], rows[px(110)])  # the title and the texts under it

    def test_the_second_port_installs_from_its_releases_and_starts(self):
        record = self.folder.join("second-port-record.json")
        program = ("#!/usr/bin/python3\nimport json, os, sys\nwith open(%r + '.tmp', 'w') as f:\n"
                   "    json.dump({'argv': sys.argv[1:], 'cwd': os.getcwd()}, f)\nos.rename(%r + '.tmp', %r)\n"
                   % (record, record, record)).encode()
        version = "3.1.0"
        files = {"gorlath": program, "shaders/main.glsl": b"// shaders\n"}
        asset = "gorlath-%s-linux-x64.zip" % version
        decoy = "gorlath-%s-windows-x64.zip" % version
        archive = self.server.file_path(asset)
        with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED) as z:
            z.writestr("gorlath-%s/gl-files.txt" % version, manifest_text(version, files))
            for path, data in sorted(files.items()):
                z.writestr("gorlath-%s/%s" % (version, path), data)
        base = "/download/v%s/" % version
        listed = [{"tag_name": "v" + version, "draft": False, "prerelease": False, "assets": [
            {"name": decoy, "browser_download_url": self.server.url + base + decoy, "size": 10},
            {"name": asset, "browser_download_url": self.server.url + base + asset,
             "size": os.path.getsize(archive)}]}]
        self.server.set_routes([
            {"path": "/repos/%s/%s/releases" % (OWNER, SECOND_PORT_REPO), "body": json.dumps(listed)},
            {"path": base + asset, "file": archive}])

        # A on the first row: the install runs, and the screenshot waits for its end.
        rows = self.shot("installed", "--press", "a", "--frames", "40")
        program_path = self.folder.join("games", "gorlath", "gorlath")
        with open(program_path, "rb") as f:
            self.assertEqual(f.read(), program)
        self.assertTrue(os.stat(program_path).st_mode & stat.S_IXUSR)
        with open(self.folder.join("games", "gorlath", "shaders", "main.glsl"), "rb") as f:
            self.assertEqual(f.read(), b"// shaders\n")
        paths = [r["path"] for r in self.server.requests()]
        self.assertIn(base + asset, paths)
        self.assertNotIn(base + decoy, paths)
        # The first tile's badge is the short "Installed" now: where the longer "Can be installed" stood, the tile's
        # body shows. (The install's notice is drawn too, but it slides in from the frame its job ended in.)
        self.assertEqual(self.badge_tail(rows), [True] * len(self.badge_tail(rows)))
        self.assertFalse(os.path.exists(record))

        # The next A starts it, in its folder and with no arguments; the launcher's run ends with the screenshot.
        self.shot("started", "--press", "a", "--frames", "40")
        deadline = time.monotonic() + 60
        while not os.path.exists(record) and time.monotonic() < deadline:
            time.sleep(0.05)
        with open(record) as f:
            started = json.load(f)
        self.assertEqual(started["argv"], [])
        self.assertEqual(os.path.realpath(started["cwd"]), os.path.realpath(self.folder.join("games", "gorlath")))


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
