"""Running the real launcher from a test: a fresh base folder and the environment of a sanitised window run.

The sanitised build reports leaks at exit. Mesa's software GL driver is unloaded when SDL closes the display, and a
leak inside an unloaded library can no longer be named by the suppression file, so its report fails the run. A
sanitised launcher therefore runs with the driver preloaded (after the sanitizer runtime, which must come first):
the driver then stays mapped to the end and what it still holds stays reachable.
"""
import glob
import os
import shutil
import subprocess
import tempfile

LAUNCHER = os.environ.get("QST_LAUNCHER", "")
SOURCE = os.environ.get("QST_SOURCE_DIR", "")
TIMEOUT = 120


def _sanitizer_runtime(program):
    try:
        out = subprocess.run(["ldd", program], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                             timeout=30).stdout.decode(errors="replace")
    except (OSError, subprocess.SubprocessError):
        return ""
    for line in out.splitlines():
        parts = line.split()
        if parts and parts[0].startswith("libasan.so") and len(parts) >= 3 and parts[1] == "=>":
            return parts[2]
    return ""


def _gl_drivers():
    return sorted(glob.glob("/usr/lib/*/dri/swrast_dri.so"))[:1]


def launcher_env(program, **changes):
    """The environment for one run of `program`; a value of None removes a variable."""
    env = dict(os.environ)
    env.setdefault("SDL_AUDIODRIVER", "dummy")
    if SOURCE:
        env.setdefault("LSAN_OPTIONS", "suppressions=%s/tests/lsan.supp" % SOURCE)
    runtime = _sanitizer_runtime(program)
    if runtime:
        env["LD_PRELOAD"] = " ".join([runtime] + _gl_drivers())
    for key, value in changes.items():
        if value is None:
            env.pop(key, None)
        else:
            env[key] = value
    return env


class BaseFolder:
    """A temporary folder holding a copy of the launcher: the copy's base folder is this folder."""

    def __init__(self):
        if not LAUNCHER or not os.path.exists(LAUNCHER):
            raise RuntimeError("QST_LAUNCHER must name the built launcher")
        self.path = tempfile.mkdtemp(prefix="qst-e2e-")
        self.exe = os.path.join(self.path, os.path.basename(LAUNCHER))
        shutil.copy2(LAUNCHER, self.exe)

    def join(self, *parts):
        return os.path.join(self.path, *parts)

    def run(self, *args, env=None, **changes):
        return subprocess.run([self.exe, *args], cwd=self.path, env=env or launcher_env(self.exe, **changes),
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=TIMEOUT)

    def remove(self):
        shutil.rmtree(self.path, ignore_errors=True)
