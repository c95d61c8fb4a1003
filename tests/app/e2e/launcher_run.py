"""Running the real launcher from a test: a fresh base folder and the environment of a sanitised window run.

Window tests that type keys use an X server of their own (PrivateDisplay), so that no other test's window takes
the keys, and poll with wait_for.

A screenshot run counts frames, while what it shows may come from work that runs beside them (a child process, an
install); on a loaded machine that work can fall any number of frames behind. Such a run draws on an X server of
its own, and HeldFrames pauses that server, and with it the launcher's frames, while the work runs: from a state
the launcher has written until the next one, never for a length of time.

The sanitised build reports leaks at exit. Mesa's software GL driver is unloaded when SDL closes the display, and a
leak inside an unloaded library can no longer be named by the suppression file, so its report fails the run. A
sanitised launcher therefore runs with the driver preloaded (after the sanitizer runtime, which must come first):
the driver then stays mapped to the end and what it still holds stays reachable.
"""
import glob
import os
import shutil
import signal
import subprocess
import tempfile
import threading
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
    # The install screen's searches walk no disk of the machine's: only the known folders of the home the run has
    # and the folders a test names as its drives.
    env.setdefault("QST_TEST_FIXED_DRIVES", "")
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

    def run(self, *args, env=None, hold=None, **changes):
        """Runs the copy to its end. With `hold` (a HeldFrames), the hold watches the run."""
        process = start_launcher([self.exe, *args], cwd=self.path, env=env or launcher_env(self.exe, **changes))
        if hold is not None:
            hold.watch(process)
        try:
            out, err = process.communicate(timeout=TIMEOUT)
        finally:
            if hold is not None:
                hold.stop()
            if process.poll() is None:
                end_launcher(process)
        return subprocess.CompletedProcess(process.args, process.returncode, out, err)

    def remove(self):
        shutil.rmtree(self.path, ignore_errors=True)


def start_launcher(command, cwd, env):
    """Starts the launcher in a session of its own, with its output piped, so that end_launcher can end whatever
    it started too: a message box it shows runs as a child holding the pipes, and would keep a wait for the output
    from ever returning."""
    return subprocess.Popen(command, cwd=cwd, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            start_new_session=True)


def end_launcher(process):
    """Kills a launcher started by start_launcher and everything in its session; (stdout, stderr) as far as they
    were written."""
    try:
        os.killpg(process.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    try:
        return process.communicate(timeout=30)
    except subprocess.TimeoutExpired:
        return b"", b""


class PrivateDisplay:
    """An X server of the test's own. Xvfb picks a free display number and writes it to the pipe; `name` is empty
    when it could not start. The server never resets: by default it does so whenever its last client leaves, and a
    client connecting meanwhile (SDL opens and closes a connection of its own before the one it keeps) is cut off
    and finds no display."""

    def __init__(self, width=1280, height=1024):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                                         "%dx%dx24" % (width, height), "-nolisten", "tcp", "-noreset"],
                                        pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end, "rb") as f:
            number = f.readline().decode().strip()
        self.name = ":" + number if number else ""

    def pause(self):
        """Stops the server: every client's next request waits, a launcher's frame loop among them."""
        self.process.send_signal(signal.SIGSTOP)

    def resume(self):
        self.process.send_signal(signal.SIGCONT)

    def close(self):
        self.resume()
        self.process.terminate()
        self.process.wait(timeout=30)


class HeldFrames:
    """Pauses `display` once `begins()` gives something true and resumes it once `ends()` does, watching one
    launcher run on that display; each condition reads what the launcher wrote. The display is resumed when the
    run ends, whatever it reached. `held` tells afterwards whether the hold began."""

    def __init__(self, display, begins, ends):
        self.display = display
        self.begins = begins
        self.ends = ends
        self.held = False
        self._done = threading.Event()
        self._thread = None

    def watch(self, process):
        self._thread = threading.Thread(target=self._run, args=(process,), daemon=True)
        self._thread.start()

    def stop(self):
        self._done.set()
        if self._thread:
            self._thread.join(timeout=TIMEOUT)
        self.display.resume()

    def _wait(self, condition, process):
        while not self._done.is_set() and process.poll() is None:
            if condition():
                return True
            self._done.wait(0.002)
        return False

    def _run(self, process):
        try:
            if not self._wait(self.begins, process):
                return
            self.display.pause()
            self.held = True
            self._wait(self.ends, process)
        finally:
            self.display.resume()


def wait_for(condition, limit=60.0):
    """Polls the condition until it gives something true; None when it did not within the limit."""
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.05)
    return None
