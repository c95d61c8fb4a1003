"""The game art end to end: the real launcher fetches the game's grid, hero and logo pictures from the loopback
server (through the release-server override), keeps them in its cache and draws them where the home screen and the
game page put them; a start offline draws them from the cache; a damaged cached picture is deleted at the next start
and fetched again at the one after."""
import os
import struct
import sys
import unittest
import zlib

sys.dont_write_bytecode = True  # keep the source tree clean
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "app", "e2e"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "install", "e2e"))
from launcher_run import BaseFolder  # noqa: E402
from port_releases import ReleaseServer  # noqa: E402
from screenshot_pixels import HEIGHT, WIDTH, colour_count, px, read_pixels  # noqa: E402

ART_FOLDER = os.path.join("cache", "art", "90417263")  # the record's art id

GRID = (204, 34, 136)   # magenta
HERO = (32, 192, 64)    # green
LOGO = (255, 238, 0)    # yellow


def png(width, height, colour):
    """An opaque PNG of one colour, made with zlib: an encoder apart from the launcher's decoder."""
    row = b"\x00" + bytes(colour + (255,)) * width
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(row * height))
            + chunk(b"IEND", b""))


PICTURES = {"grid.png": png(300, 450, GRID), "hero.png": png(1920, 620, HERO), "logo.png": png(400, 120, LOGO)}


def mean(rows, x0, y0, x1, y1):
    """The mean (R, G, B) of a rectangle given in layout units."""
    total = [0, 0, 0]
    count = 0
    for row in rows[px(y0):px(y1)]:
        for x in range(px(x0), px(x1)):
            b, g, r = row[3 * x:3 * x + 3]
            total[0] += r
            total[1] += g
            total[2] += b
            count += 1
    return tuple(v / count for v in total)


def near(colour, expected, tolerance=40):
    return all(abs(a - b) <= tolerance for a, b in zip(colour, expected))


def greenness(colour):
    """How much greener than red and blue a mean colour is: the hero picture under the page's shade."""
    return colour[1] - max(colour[0], colour[2])


# Where the catalogue's card and hero pictures come from under the release-server override.
CATALOGUE_PICTURES = "/art/pictures.gridvault.example/"


class GameArt(unittest.TestCase):
    def setUp(self):
        self.assertIn("DISPLAY", os.environ, "run under xvfb-run")
        self.folder = BaseFolder()
        self.server = ReleaseServer()
        routes = []
        for name, data in PICTURES.items():
            path = self.server.file_path(name)
            with open(path, "wb") as f:
                f.write(data)
            # Relative picture paths lie under "/art/" + their path, an https address under "/art/" + the address
            # without its scheme: the grid and logo paths begin "grid/" and "logo/", the hero's is an address.
            prefix = {"grid.png": "/art/grid/", "logo.png": "/art/logo/", "hero.png": "/art/"}[name]
            routes.append({"path": prefix, "prefix": True, "file": path})
        routes.sort(key=lambda r: -len(r["path"]))  # the longer prefixes first
        self.server.set_routes(routes)

    def tearDown(self):
        self.server.stop()
        self.folder.remove()

    def shot(self, view, online, folder=None):
        folder = folder or self.folder
        switches = ["--screenshot", "shot.bmp", "--view", view]
        if online:
            result = folder.run(*switches, TSK_RELEASE_SERVER=self.server.url)
        else:
            result = folder.run(*(switches + ["--offline"]), TSK_RELEASE_SERVER=None)
        self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
        w, h, rows = read_pixels(folder.join("shot.bmp"))
        self.assertEqual((w, h), (WIDTH, HEIGHT))
        self.assertGreater(colour_count(rows), 50, "the screenshot is blank")
        return rows

    def art_requests(self, since=0):
        """The game art's requests, from the `since`-th request on; the projects' catalogue fetches its own
        pictures (absolute addresses on the art service's host) through the same server, and those are not the art
        cache's."""
        return sorted(r["path"] for r in self.server.requests()[since:]
                      if r["path"].startswith("/art/") and not r["path"].startswith(CATALOGUE_PICTURES))

    # Where the art goes, in layout units: the focused card (160 x 240 from x = 48, its bottom 78 above the dash's
    # bottom of 764), the logo's box at (48, 96) on the home screen and (48, 88) on the game page, and a stretch of
    # the background that no text or tile covers.
    def card(self, rows):
        return mean(rows, 78, 480, 178, 640)

    def home_logo(self, rows):
        return mean(rows, 100, 110, 300, 170)

    def page_logo(self, rows):
        return mean(rows, 100, 100, 300, 170)

    def background(self, rows):
        return mean(rows, 760, 220, 1200, 400)

    def assert_home_art(self, rows):
        self.assertTrue(near(self.card(rows), GRID), self.card(rows))
        self.assertTrue(near(self.home_logo(rows), LOGO), self.home_logo(rows))
        self.assertGreater(greenness(self.background(rows)), 25, self.background(rows))

    def assert_page_art(self, rows):
        self.assertTrue(near(self.page_logo(rows), LOGO), self.page_logo(rows))
        self.assertGreater(greenness(self.background(rows)), 25, self.background(rows))

    def test_served_art_is_drawn_cached_and_drawn_again_offline(self):
        # Without art: the card in the game's accent colour, the title in white, a dark background.
        bare = BaseFolder()
        try:
            bare_home = self.shot("home", online=False, folder=bare)
            bare_page = self.shot("hub:0", online=False, folder=bare)
        finally:
            bare.remove()
        for rows in (bare_home, bare_page):
            self.assertLess(greenness(self.background(rows)), 5)
        self.assertFalse(near(self.card(bare_home), GRID))
        self.assertFalse(near(self.home_logo(bare_home), LOGO))
        self.assertFalse(near(self.page_logo(bare_page), LOGO))

        # Online: each picture fetched once, kept as it came, and drawn.
        home = self.shot("home", online=True)
        self.assertEqual(self.art_requests(), sorted([
            "/art/grid/ea91ed3e2d315a7593b13abb3c99538b.png", "/art/logo/14f190e88a20ebd8eb26e03954f1219f.png",
            "/art/raw.githubusercontent.com/Quarrystone/tobble-skidorama-recompiled/main/docs/steam/hero.png"]))
        for name, data in PICTURES.items():
            with open(self.folder.join(ART_FOLDER, name), "rb") as f:
                self.assertEqual(f.read(), data, name)
        self.assert_home_art(home)
        self.assertNotEqual(self.card(home), self.card(bare_home))

        # Offline, and online again: from the cache, without a request.
        before = len(self.server.requests())
        self.assert_home_art(self.shot("home", online=False))
        self.assert_page_art(self.shot("hub:0", online=False))
        self.assert_page_art(self.shot("hub:0", online=True))
        self.assertEqual(self.art_requests(before), [])

        # The settings pages lay the hero's blurred thumbnail behind their rows.
        self.assertGreater(greenness(self.background(self.shot("game:0", online=False))), 5)

    def test_a_damaged_cached_picture_is_deleted_then_fetched_again(self):
        self.shot("home", online=True)
        grid = self.folder.join(ART_FOLDER, "grid.png")
        with open(grid, "r+b") as f:
            f.truncate(len(PICTURES["grid.png"]) // 2)

        # The start that finds it draws the card without it and deletes it; the rest still comes from the cache.
        rows = self.shot("home", online=True)
        self.assertFalse(near(self.card(rows), GRID), self.card(rows))
        self.assertTrue(near(self.home_logo(rows), LOGO))
        self.assertFalse(os.path.exists(grid))

        # The next start fetches it again.
        before = len(self.server.requests())
        rows = self.shot("home", online=True)
        self.assert_home_art(rows)
        with open(grid, "rb") as f:
            self.assertEqual(f.read(), PICTURES["grid.png"])
        self.assertEqual(self.art_requests(before), ["/art/grid/ea91ed3e2d315a7593b13abb3c99538b.png"])


if __name__ == "__main__":
    unittest.main()
