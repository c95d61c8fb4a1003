"""Releases of the game's port for end-to-end runs: the loopback release server as a child process, and release
archives made with python's zipfile, with their file list and checksum list digested by hashlib."""
import hashlib
import json
import os
import subprocess
import sys
import tempfile
import time
import zipfile

SOURCE = os.environ.get("QST_SOURCE_DIR", "")
sys.path.insert(0, os.path.join(SOURCE, "tests", "app", "e2e"))
from launcher_run import BaseFolder, launcher_env  # noqa: E402,F401

SERVER_SCRIPT = os.path.join(SOURCE, "tests", "tools", "release_server.py")
REPO = "Quarrystone/tobble-skidorama-recompiled"
LIST_PATH = "/repos/%s/releases" % REPO
GAME_ID = "tobble_skidorama"
TITLE = "Tobble Skidorama"
PROGRAM = "Tobble_Skidorama_Recompiled"


def sha256_hex(data):
    return hashlib.sha256(data).hexdigest()


class ReleaseServer:
    """tests/tools/release_server.py on a free loopback port, with a route table that can be replaced."""

    def __init__(self):
        self.dir = tempfile.TemporaryDirectory(prefix="qst-releases-")
        self.routes_file = os.path.join(self.dir.name, "routes.json")
        self.log_file = os.path.join(self.dir.name, "requests.jsonl")
        self.set_routes([])
        port_file = os.path.join(self.dir.name, "port")
        self.process = subprocess.Popen([sys.executable, SERVER_SCRIPT, "--routes", self.routes_file,
                                         "--port-file", port_file, "--log", self.log_file],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 30
        while not os.path.exists(port_file):
            if self.process.poll() is not None or time.monotonic() > deadline:
                raise RuntimeError("the release server did not start")
            time.sleep(0.01)
        with open(port_file) as f:
            self.port = int(f.read().strip())
        self.url = "http://127.0.0.1:%d" % self.port

    def set_routes(self, routes):
        temporary = self.routes_file + ".tmp"
        with open(temporary, "w") as f:
            json.dump({"routes": routes}, f)
        os.replace(temporary, self.routes_file)

    def requests(self):
        if not os.path.exists(self.log_file):
            return []
        with open(self.log_file) as f:
            return [json.loads(line) for line in f if line.strip()]

    def file_path(self, name):
        return os.path.join(self.dir.name, name)

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=30)
        self.dir.cleanup()


def manifest_text(version, files):
    """The release's file list: a version line, then "<sha256> <size> <path>" for each file."""
    lines = ["# file list of version " + version, "version " + version]
    for path in sorted(files):
        data = files[path]
        lines.append("%s %d %s" % (sha256_hex(data), len(data), path))
    return "\n".join(lines) + "\n"


def port_files(version, extra=None):
    """What a release of the PlayStation port holds: each region's program and a shared data file."""
    files = {
        "usa/" + PROGRAM: b"MZ usa build " + version.encode(),
        "eur/" + PROGRAM: b"MZ eur build " + version.encode(),
        "shaders/kart.glsl": b"// kart shader of " + version.encode() + b"\n" * 50,
    }
    files.update(extra or {})
    return files


class Release:
    """One release: its archive in the server's folder, and the routes that serve it and its checksum list."""

    def __init__(self, server, version, files, asset_stem="TobbleSkidorama", sums=True, sums_digest=None,
                 manifest=None):
        self.version = version
        self.files = files
        self.asset_name = "%s-%s-linux-x64.zip" % (asset_stem, version)
        # The same release built for Windows, listed first: a Linux launcher must never take it.
        self.decoy_name = "%s-%s-windows-x64.zip" % (asset_stem, version)
        self.manifest = manifest if manifest is not None else manifest_text(version, files)
        archive = server.file_path(self.asset_name)
        with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED) as z:
            # The archive's own top folder, as release packers make it.
            top = "TobbleSkidorama-%s/" % version
            z.writestr(top + "update-files.txt", self.manifest)
            for path, data in sorted(files.items()):
                z.writestr(top + path, data)
        with open(archive, "rb") as f:
            data = f.read()
        self.size = len(data)
        digest = sums_digest or sha256_hex(data)
        base = "/download/packages-v%s/" % version
        self.routes = [{"path": base + self.asset_name, "file": archive}]
        assets = [{"name": self.decoy_name, "browser_download_url": server.url + base + self.decoy_name,
                   "size": self.size},
                  {"name": self.asset_name, "browser_download_url": server.url + base + self.asset_name,
                   "size": self.size}]
        if sums:
            self.routes.append({"path": base + "SHA256SUMS.txt",
                                "body": "%s  %s\n" % (digest, self.asset_name)})
            assets.append({"name": "SHA256SUMS.txt", "browser_download_url": server.url + base + "SHA256SUMS.txt",
                           "size": 80})
        self.json = {"tag_name": "packages-v" + version, "draft": False, "prerelease": False,
                     "html_url": "https://example.invalid/releases/" + version, "assets": assets}


def serve(server, releases, list_status=200, list_body=None):
    """Routes for the release list (newest first, as the service lists them) and every release's files."""
    body = list_body if list_body is not None else json.dumps([r.json for r in releases])
    routes = [{"path": LIST_PATH, "status": list_status, "body": body}]
    for release in releases:
        routes.extend(release.routes)
    server.set_routes(routes)


def tree(root):
    """Every file below `root` as {relative path: bytes}."""
    out = {}
    for folder, _, names in os.walk(root):
        for name in names:
            path = os.path.join(folder, name)
            with open(path, "rb") as f:
                out[os.path.relpath(path, root).replace(os.sep, "/")] = f.read()
    return out


def side_files(root):
    """Leftovers of an install anywhere below `root`."""
    found = []
    for folder, names, files in os.walk(root):
        for name in names + files:
            if name.endswith((".new", ".old", ".undo", ".tmp", ".part")):
                found.append(os.path.join(folder, name))
    return found
