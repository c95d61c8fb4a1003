"""End to end: the real launcher, copied into a fresh base folder, finds a newer release of itself on the loopback
release server, installs it without a question and restarts into it with its own arguments; the next start removes
the ".old" leftovers of the update."""
import hashlib
import json
import os
import shutil
import stat
import subprocess
import sys
import tempfile
import time
import unittest
import zipfile

sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from launcher_run import LAUNCHER, SOURCE, BaseFolder, launcher_env  # noqa: E402

SERVER = os.path.join(SOURCE, "tests", "tools", "release_server.py")
REPO = "Quarrystone/tobble-skidorama-recompiled"
PROGRAM = "TobbleSkidorama"
ASSET = "TobbleSkidoramaRecompiled-9.9.9-linux-x64.zip"
# The Windows build of the same release, listed first: a Linux launcher must never take it.
DECOY = "TobbleSkidoramaRecompiled-9.9.9-windows-x64.zip"
RUN_SECONDS = 90

# The new "launcher": records the arguments it was started with, using shell built-ins only.
NEW_PROGRAM = (b"#!/bin/sh\n"
               b"{ for a in \"$@\"; do printf 'arg:%s\\n' \"$a\"; done; printf 'end\\n'; } > \"${0%/*}/restarted.txt\"\n")
README = b"Version 9.9.9 of the launcher.\n"


def file_list(version, files):
    lines = ["version " + version]
    for name, data in files:
        lines.append("%s %d %s" % (hashlib.sha256(data).hexdigest(), len(data), name))
    return ("\n".join(lines) + "\n").encode()


class ReleaseServer:
    """tests/tools/release_server.py on a free loopback port, with its request log."""

    def __init__(self, folder):
        self.folder = folder
        self.routes = os.path.join(folder, "routes.json")
        self.log = os.path.join(folder, "requests.log")
        self.set_routes([])
        port_file = os.path.join(folder, "port")
        self.process = subprocess.Popen([sys.executable, SERVER, "--routes", self.routes, "--port-file", port_file,
                                         "--log", self.log])
        deadline = time.time() + 20
        while not os.path.exists(port_file):
            if time.time() > deadline or self.process.poll() is not None:
                raise RuntimeError("the release server did not start")
            time.sleep(0.02)
        with open(port_file) as f:
            self.base = "http://127.0.0.1:%d" % int(f.read().strip())

    def set_routes(self, routes):
        with open(self.routes + ".tmp", "w") as f:
            json.dump({"routes": routes}, f)
        os.replace(self.routes + ".tmp", self.routes)

    def requests(self):
        if not os.path.exists(self.log):
            return []
        with open(self.log) as f:
            return [json.loads(line) for line in f if line.strip()]

    def stop(self):
        self.process.kill()
        self.process.wait()


class SelfUpdate(unittest.TestCase):
    def setUp(self):
        self.assertIn("DISPLAY", os.environ, "run under xvfb-run")
        self.folder = BaseFolder()
        self.base = self.folder.path
        self.work = tempfile.mkdtemp(prefix="qst-self-update-")
        self.server = ReleaseServer(self.work)

    def tearDown(self):
        self.server.stop()
        self.folder.remove()
        shutil.rmtree(self.work, ignore_errors=True)

    def publish(self):
        """Release 9.9.9: the new program and a readme inside one top folder, with their file list."""
        files = [(PROGRAM, NEW_PROGRAM), ("docs/readme.txt", README)]
        archive = os.path.join(self.work, ASSET)
        with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED) as z:
            top = "TobbleSkidoramaRecompiled-9.9.9/"
            for name, data in files + [("update-files.txt", file_list("9.9.9", files))]:
                z.writestr(top + name, data)  # no mode bits: the install must make the program runnable
        with open(archive, "rb") as f:
            digest = hashlib.sha256(f.read()).hexdigest()
        sums = "%s  %s\n" % (digest, ASSET)
        release = {
            "tag_name": "packages-v9.9.9", "draft": False, "prerelease": False,
            "html_url": self.server.base + "/release/9.9.9",
            "assets": [
                {"name": DECOY, "browser_download_url": self.server.base + "/dl/" + DECOY,
                 "size": os.path.getsize(archive)},
                {"name": ASSET, "browser_download_url": self.server.base + "/dl/" + ASSET,
                 "size": os.path.getsize(archive)},
                {"name": "SHA256SUMS.txt", "browser_download_url": self.server.base + "/dl/SHA256SUMS.txt",
                 "size": len(sums)},
            ],
        }
        self.server.set_routes([
            {"path": "/repos/%s/releases" % REPO, "query": "per_page=20", "body": json.dumps([release])},
            {"path": "/dl/" + ASSET, "file": archive},
            {"path": "/dl/SHA256SUMS.txt", "body": sums},
        ])
        return files

    def run_launcher(self, args, **changes):
        temp = os.path.join(self.work, "tmp")
        os.makedirs(temp, exist_ok=True)
        # The user's own runtime folder, where the launcher stages its update, out of the shared one.
        runtime = os.path.join(self.work, "run")
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        os.chmod(runtime, 0o700)
        env = launcher_env(self.folder.exe, TMPDIR=temp, XDG_RUNTIME_DIR=runtime, **changes)
        return subprocess.run([self.folder.exe] + args, cwd=self.base, env=env, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=RUN_SECONDS)

    def wait_for_record(self, path):
        deadline = time.time() + 30
        while time.time() < deadline:
            if os.path.exists(path):
                with open(path) as f:
                    lines = f.read().splitlines()
                if lines and lines[-1] == "end":
                    return [line[len("arg:"):] for line in lines[:-1]]
            time.sleep(0.05)
        self.fail("the new program never ran")

    def test_installs_the_newer_release_and_restarts_into_it_with_the_same_arguments(self):
        files = self.publish()
        # Another local user taking the staging folder's name in the shared temporary folder blocks nothing.
        shared = os.path.join(self.work, "tmp")
        os.makedirs(shared, exist_ok=True)
        with open(os.path.join(shared, "qst_update_tobble_skidorama_recompiled"), "w") as f:
            f.write("somebody else's")
        args = ["--view", "projects", "--hover", "0", "a word with spaces"]
        result = self.run_launcher(args, TSK_RELEASE_SERVER=self.server.base)
        self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))

        self.assertEqual(self.wait_for_record(self.folder.join("restarted.txt")), args)
        with open(self.folder.join(PROGRAM), "rb") as f:
            self.assertEqual(f.read(), NEW_PROGRAM)
        self.assertTrue(os.stat(self.folder.join(PROGRAM)).st_mode & stat.S_IXUSR)
        with open(self.folder.join("docs", "readme.txt"), "rb") as f:
            self.assertEqual(f.read(), README)
        with open(self.folder.join("update-files.txt"), "rb") as f:
            self.assertEqual(f.read(), file_list("9.9.9", files))
        self.assertEqual([n for n in os.listdir(self.base) if n.endswith((".old", ".new", ".undo"))], [])
        self.assertEqual(stat.S_IMODE(os.stat(os.path.join(self.work, "run", "qst-launcher")).st_mode), 0o700)
        paths = [r["path"] for r in self.server.requests()]
        self.assertIn("/repos/%s/releases" % REPO, paths)
        self.assertIn("/dl/" + ASSET, paths)
        self.assertNotIn("/dl/" + DECOY, paths)

    def test_the_next_start_removes_the_old_leftovers(self):
        # Where a running program cannot be deleted, an update leaves the old program and old copies behind
        # until the next start; they are staged here as that system would leave them.
        files = [(PROGRAM, b"the installed launcher"), ("docs/readme.txt", README)]
        with open(self.folder.join("update-files.txt"), "wb") as f:
            f.write(file_list("9.9.9", files))
        os.makedirs(self.folder.join("docs"))
        leftovers = {PROGRAM + ".old": b"old program", "update-files.txt.old": b"version 1.0.0\n",
                     "docs/readme.txt.old": b"old readme", "docs/readme.txt.new": b"orphaned copy"}
        for name, data in list(leftovers.items()) + [("docs/readme.txt", README), ("notes.old", b"not ours")]:
            with open(self.folder.join(name), "wb") as f:
                f.write(data)

        result = self.run_launcher(["--screenshot", "shot.bmp", "--frames", "1", "--offline"])
        self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
        for name in leftovers:
            self.assertFalse(os.path.exists(self.folder.join(name)), name)
        self.assertTrue(os.path.exists(self.folder.join("notes.old")))
        with open(self.folder.join("docs", "readme.txt"), "rb") as f:
            self.assertEqual(f.read(), README)


if __name__ == "__main__":
    if not LAUNCHER:
        sys.exit("QST_LAUNCHER must name the built launcher")
    unittest.main()
