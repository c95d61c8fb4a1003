"""Running the real launcher from a test: a fresh base folder and the environment of a sanitised window run.

Window tests that type keys use an X server of their own (PrivateDisplay), so that no other test's window takes
the keys, and poll with wait_for.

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
import time

LAUNCHER = os.environ.get("QST_LAUNCHER", "")
# The launcher on the Xbox 360 test record (tests/support/xbox_test_record.h), for the Xbox 360 roads.
XBOX_LAUNCHER = os.environ.get("QST_XBOX_LAUNCHER", "")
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
    """A temporary folder holding a copy of the launcher (or of another build of it, such as XBOX_LAUNCHER): the
    copy's base folder is this folder."""

    def __init__(self, program=None):
        program = program or LAUNCHER
        if not program or not os.path.exists(program):
            raise RuntimeError("QST_LAUNCHER (or QST_XBOX_LAUNCHER) must name the built launcher")
        self.path = tempfile.mkdtemp(prefix="qst-e2e-")
        self.exe = os.path.join(self.path, os.path.basename(program))
        shutil.copy2(program, self.exe)

    def join(self, *parts):
        return os.path.join(self.path, *parts)

    def run(self, *args, env=None, **changes):
        return subprocess.run([self.exe, *args], cwd=self.path, env=env or launcher_env(self.exe, **changes),
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=TIMEOUT)

    def remove(self):
        shutil.rmtree(self.path, ignore_errors=True)


class PrivateDisplay:
    """An X server of the test's own. Xvfb picks a free display number and writes it to the pipe; `name` is empty
    when it could not start."""

    def __init__(self, width=1280, height=1024):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                                         "%dx%dx24" % (width, height), "-nolisten", "tcp"], pass_fds=(write_end,),
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end, "rb") as f:
            number = f.readline().decode().strip()
        self.name = ":" + number if number else ""

    def close(self):
        self.process.terminate()
        self.process.wait(timeout=30)


def wait_for(condition, limit=60.0):
    """Polls the condition until it gives something true; None when it did not within the limit."""
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.05)
    return None
