"""The Xbox 360 test record's games and copies of them for end-to-end runs of XBOX_LAUNCHER (launcher_run.py).
Both come from the test tool xbox_fixtures (tests/tools/xbox_fixtures.cpp): the games' rows as the record
(tests/support/xbox_test_record.h) holds them, and copies made by the same builders as the C++ tests' fixtures,
so that nothing here restates either."""
import json
import os
import subprocess

FIXTURES = os.environ.get("QST_XBOX_FIXTURES", "")
UNKNOWN_TITLE_ID = 0x0BADF00D  # no game of the record


def games():
    """The record's games in order, each {"id", "title", "exe", "title_id" (an int), "source_kind"}."""
    if not FIXTURES or not os.path.exists(FIXTURES):
        raise RuntimeError("QST_XBOX_FIXTURES must name the built xbox_fixtures tool")
    out = subprocess.run([FIXTURES, "record"], check=True, stdout=subprocess.PIPE, timeout=60).stdout.decode()
    rows = [json.loads(line) for line in out.splitlines() if line.strip()]
    for row in rows:
        row["title_id"] = int(row["title_id"], 16)
    return rows


def write(kind, title_id, path):
    """A copy of the game with `title_id` at `path`: kind "folder" (extracted), "disc" (an .iso) or "package"."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    subprocess.run([FIXTURES, kind, "%08X" % title_id, path], check=True, timeout=120)
    return path


def package_path(folder, title_id):
    """Where a console keeps a game's package: Content/<profile>/<title id>/000D0000/<name>."""
    return os.path.join(folder, "Content", "0000000000000000", "%08X" % title_id, "000D0000",
                        "8A3F61C2E0D94B7A15C6F0E2D8B7A4193C5E6F70")
