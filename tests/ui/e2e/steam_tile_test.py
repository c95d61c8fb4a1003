"""The home screen's Steam tile in the real launcher, end to end: pressed with --press in a fake home that holds a
fake Steam installation, while a fake Steam client runs and a stand-in for the desktop's opener plays Steam's part
for the steam:// addresses; the artwork comes from the loopback release server. The launcher closes the client,
changes Steam's files and opens the client again."""
import ctypes
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import unittest
import zlib

sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "install", "e2e"))
import port_releases as pr  # noqa: E402
from launcher_run import wait_for  # noqa: E402

APP_NAME = "Tobble Skidorama Diroduredi"
BUILD_ID = "tobble_skidorama"
ART_PATH = "/Quarrystone/tobble-skidorama-recompiled/main/docs/steam/"
ART = [("p.png", "cover.png"), (".png", "wide.png"), ("_hero.png", "hero.png"), ("_logo.png", "logo.png"),
       ("_icon.png", "icon.png")]
PNG = b"\x89PNG\r\n\x1a\n"
ACCOUNT = "4242"
PR_SET_CHILD_SUBREAPER = 36

# What the opener stand-in does: it notes every address; for steam://exit it keeps a copy of the list as Steam
# would have left it and ends the client; for steam://open/games it keeps a copy of the list as Steam would read it
# and starts the client again.
OPENER = """#!/bin/sh
unset LD_PRELOAD  # the launcher's sanitizer set-up is not for these programs
dir=%(dir)s
printf '%%s\\n' "$1" >> "$dir/opened"
case "$1" in
  steam://exit)
    cp %(list)s "$dir/list-at-exit"
    kill "$(cat "$dir/steam.pid")" ;;
  steam://open/games)
    cp %(list)s "$dir/list-at-reopen"
    "$dir/steam" 600 </dev/null >/dev/null 2>&1 &
    echo $! > "$dir/reopened.tmp" && mv "$dir/reopened.tmp" "$dir/reopened.pid" ;;
esac
"""

LOCALCONFIG = '"UserLocalConfigStore"\n{\n\t"friends"\n\t{\n\t\t"name"\t\t"someone"\n\t}\n}\n'


def vdf_string(key, text):
    return b"\x01" + key.encode() + b"\0" + text.encode() + b"\0"


def read_vdf(data):
    """A binary VDF file as a list of (key, value): a map's value is such a list, a string's a str, an integer's an
    int. Any other node type fails the test's reading."""
    pos = 0

    def cstring():
        nonlocal pos
        end = data.index(b"\0", pos)
        text = data[pos:end].decode()
        pos = end + 1
        return text

    def nodes():
        nonlocal pos
        out = []
        while True:
            kind = data[pos]
            pos += 1
            if kind == 8:
                return out
            key = cstring()
            if kind == 0:
                out.append((key, nodes()))
            elif kind == 1:
                out.append((key, cstring()))
            elif kind == 2:
                out.append((key, struct.unpack_from("<i", data, pos)[0]))
                pos += 4
            else:
                raise ValueError("node type %d" % kind)

    tree = nodes()
    if pos != len(data):
        raise ValueError("bytes after the list")
    return tree


def comm(pid):
    try:
        with open("/proc/%d/comm" % pid) as f:
            return f.read().strip()
    except OSError:
        return ""


class SteamTile(unittest.TestCase):
    def setUp(self):
        self.assertIn("DISPLAY", os.environ, "run under xvfb-run")
        # The client the opener starts again outlives its parent: it comes back to this process, which can then
        # end it and collect it.
        ctypes.CDLL(None, use_errno=True).prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)
        self.folder = pr.BaseFolder()
        self.server = pr.ReleaseServer()
        self.work = tempfile.mkdtemp(prefix="qst-steam-")
        self.home = os.path.join(self.work, "home")
        self.bin = os.path.join(self.work, "bin")
        self.steam = os.path.join(self.home, ".local", "share", "Steam")
        self.config = os.path.join(self.steam, "userdata", ACCOUNT, "config")
        self.list = os.path.join(self.config, "shortcuts.vdf")
        os.makedirs(self.config)
        os.makedirs(self.bin)
        self.client = None
        self.reopened = 0

    def tearDown(self):
        if self.client and self.client.poll() is None:
            self.client.kill()
            self.client.wait()
        if self.reopened and comm(self.reopened) == "steam":
            os.kill(self.reopened, 9)
            os.waitpid(self.reopened, 0)
        self.server.stop()
        self.folder.remove()
        shutil.rmtree(self.work, ignore_errors=True)

    def start_client(self):
        """A process named like Steam's client, with a thread that collects it the moment it ends, so that the
        launcher sees it gone at once."""
        program = os.path.join(self.bin, "steam")
        shutil.copy("/bin/sleep", program)
        self.client = subprocess.Popen([program, "600"], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL)
        threading.Thread(target=self.client.wait, daemon=True).start()
        with open(os.path.join(self.bin, "steam.pid"), "w") as f:
            f.write(str(self.client.pid))
        self.assertTrue(wait_for(lambda: comm(self.client.pid) == "steam"))

    def test_the_steam_tile_adds_the_collection_around_a_closed_steam(self):
        # Steam's files: another program's shortcut in the list, and the account's settings.
        others = (b"\x00shortcuts\x00" + b"\x000\x00" + vdf_string("AppName", "Tool") +
                  vdf_string("Exe", '"/usr/bin/tool"') + b"\x08" + b"\x08" + b"\x08")
        with open(self.list, "wb") as f:
            f.write(others)
        with open(os.path.join(self.config, "localconfig.vdf"), "w") as f:
            f.write(LOCALCONFIG)
        routes = []
        for _, name in ART:
            with open(self.server.file_path(name), "wb") as f:
                f.write(PNG + name.encode())
            routes.append({"path": ART_PATH + name, "file": self.server.file_path(name)})
        self.server.set_routes(routes)
        with open(os.path.join(self.bin, "xdg-open"), "w") as f:
            f.write(OPENER % {"dir": self.bin, "list": self.list})
        os.chmod(os.path.join(self.bin, "xdg-open"), 0o755)
        self.start_client()

        # To the Steam tile, A, then the question's first button ("Close Steam and add") and A. The way there goes
        # back and forth over the next tile first, so the start-up probe of Steam has many frames to finish in.
        result = self.folder.run("--screenshot", "shot.bmp", "--offline", "--view", "home", "--frames", "84",
                                 "--press", "right,right,right,left,right,left,a,left,a", HOME=self.home,
                                 PATH=self.bin + os.pathsep + os.environ.get("PATH", ""),
                                 TSK_RELEASE_SERVER=self.server.url, SteamGameId=None, SteamAppId=None)
        self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))

        # Steam was asked to close, closed, and was opened again once the list had changed.
        reopened_file = os.path.join(self.bin, "reopened.pid")
        self.assertTrue(wait_for(lambda: os.path.exists(reopened_file)), "Steam was not opened again")
        with open(reopened_file) as f:
            self.reopened = int(f.read().strip())
        with open(os.path.join(self.bin, "opened")) as f:
            self.assertEqual(f.read().split("\n"), ["steam://exit", "steam://open/games", ""])
        self.assertIsNotNone(self.client.poll())
        self.assertEqual(comm(self.reopened), "steam")
        with open(self.list, "rb") as f:
            changed = f.read()
        with open(os.path.join(self.bin, "list-at-exit"), "rb") as f:
            self.assertEqual(f.read(), others)
        with open(os.path.join(self.bin, "list-at-reopen"), "rb") as f:
            self.assertEqual(f.read(), changed)
        with open(self.list + "." + BUILD_ID + "-backup", "rb") as f:
            self.assertEqual(f.read(), others)

        # The list keeps the other shortcut and gains the launcher's, with Steam's id for it.
        exe = os.path.realpath(self.folder.exe)
        exe_text = '"' + exe + '"'
        app_id = zlib.crc32((exe_text + APP_NAME).encode()) | 0x80000000
        grid = os.path.join(self.config, "grid")
        shortcuts = dict(read_vdf(changed))["shortcuts"]
        self.assertEqual([key for key, _ in shortcuts], ["0", "1"])
        self.assertEqual(dict(shortcuts)["0"], [("AppName", "Tool"), ("Exe", '"/usr/bin/tool"')])
        entry = dict(dict(shortcuts)["1"])
        self.assertEqual(entry["appid"], struct.unpack("<i", struct.pack("<I", app_id))[0])
        self.assertEqual(entry["appname"], APP_NAME)
        self.assertEqual(entry["exe"], exe_text)
        self.assertEqual(entry["StartDir"], '"' + os.path.dirname(exe) + '"')
        self.assertEqual(entry["icon"], os.path.join(grid, "%d_icon.png" % app_id))

        # The five pictures, named after the id, as the server sent them.
        self.assertEqual(sorted(os.listdir(grid)), sorted("%d%s" % (app_id, suffix) for suffix, _ in ART))
        for suffix, name in ART:
            with open(os.path.join(grid, "%d%s" % (app_id, suffix)), "rb") as f:
                self.assertEqual(f.read(), PNG + name.encode())
        self.assertEqual(sorted(r["path"] for r in self.server.requests()), sorted(ART_PATH + n for _, n in ART))

        # Steam's controller configuration is switched off for the shortcut.
        with open(os.path.join(self.config, "localconfig.vdf")) as f:
            settings = f.read()
        apps = '\t"apps"\n\t{\n\t\t"%d"\n\t\t{\n\t\t\t"UseSteamControllerConfig"\t\t"0"\n\t\t}\n\t}\n' % app_id
        self.assertEqual(settings, LOCALCONFIG[:-len("}\n")] + apps + "}\n")


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
