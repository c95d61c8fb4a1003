"""The PlayStation install end to end: the real launcher in a fresh base folder copies a disc image made here with
genisoimage into the game's data folder with --test-install, and keeps the previous data for every copy it refuses."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import port_releases as pr  # noqa: E402

USA_SERIAL = "QRSU-00417"  # the record's USA disc
READY = "Installed. Your copy of %s is ready to play." % pr.TITLE


def make_iso(folder, serial, name="disc.iso", filler=b""):
    """A 2048-byte-sector ISO 9660 image whose SYSTEM.CNF boots the serial's program."""
    root = tempfile.mkdtemp(prefix="qst-disc-root-", dir=folder)
    prefix, number = serial.split("-")
    boot = "%s_%s.%s" % (prefix, number[:3], number[3:])
    with open(os.path.join(root, "SYSTEM.CNF"), "wb") as f:
        f.write(("BOOT = cdrom:\\%s;1\r\nTCB = 4\r\nEVENT = 10\r\nSTACK = 801FFFF0\r\n" % boot).encode())
    with open(os.path.join(root, boot), "wb") as f:
        f.write(b"PS-X EXE" + filler)
    image = os.path.join(folder, name)
    subprocess.run(["genisoimage", "-quiet", "-V", "TOBBLE", "-sysid", "PLAYSTATION", "-o", image, root],
                   check=True)
    shutil.rmtree(root)
    return image


def write_cue(path, tracks):
    """A cue sheet naming `tracks` ((file name, mode) pairs), CR LF line ends as CD tools write them."""
    lines = []
    for number, (name, mode) in enumerate(tracks, 1):
        lines += ['FILE "%s" BINARY' % name, "  TRACK %02d %s" % (number, mode), "    INDEX 01 00:00:00"]
    with open(path, "wb") as f:
        f.write(("\r\n".join(lines) + "\r\n").encode())
    return path


def read(path):
    with open(path, "rb") as f:
        return f.read()


class InstallRun(unittest.TestCase):
    def setUp(self):
        self.folder = pr.BaseFolder()
        self.discs = tempfile.mkdtemp(prefix="qst-discs-")
        self.game_dir = self.folder.join("games", pr.GAME_ID)
        self.data_dir = os.path.join(self.game_dir, "game")
        # The port is on this PC already: its USA build and its file list.
        os.makedirs(os.path.join(self.game_dir, "usa"))
        with open(os.path.join(self.game_dir, "usa", pr.PROGRAM), "wb") as f:
            f.write(b"MZ usa build")
        with open(os.path.join(self.game_dir, "update-files.txt"), "w") as f:
            f.write(pr.manifest_text("1.0.0", {"usa/" + pr.PROGRAM: b"MZ usa build"}))

    def tearDown(self):
        self.folder.remove()
        shutil.rmtree(self.discs, ignore_errors=True)

    def install(self, path):
        """One --test-install 0 run; returns the lines of install-test.txt."""
        result_file = self.folder.join("install-test.txt")
        if os.path.exists(result_file):
            os.remove(result_file)
        result = self.folder.run("--test-install", "0", path)
        self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
        text = read(result_file).decode()
        self.assertTrue(text.endswith("\n"), text)
        return text[:-1].split("\n")

    def install_usa_disc(self):
        image = make_iso(self.discs, USA_SERIAL, "Tobble Skidorama (USA).iso", filler=b"\x5a" * 300000)
        cue = write_cue(os.path.join(self.discs, "Tobble Skidorama (USA).cue"),
                        [("Tobble Skidorama (USA).iso", "MODE1/2048")])
        self.assertEqual(self.install(cue), [READY, "state 2", "version 1.0.0"])
        return image, cue

    def test_cue_sheet_is_installed(self):
        image, cue = self.install_usa_disc()
        self.assertEqual(sorted(os.listdir(self.data_dir)),
                         sorted(["Tobble Skidorama (USA).iso", "Tobble Skidorama (USA).cue", "disc.txt"]))
        self.assertEqual(read(os.path.join(self.data_dir, os.path.basename(image))), read(image))
        self.assertEqual(read(os.path.join(self.data_dir, os.path.basename(cue))), read(cue))
        self.assertEqual(read(os.path.join(self.data_dir, "disc.txt")),
                         b"QRSU-00417\nTobble Skidorama (USA).cue\n")
        self.assertFalse(os.path.exists(self.data_dir + ".part"))
        self.assertEqual(pr.side_files(self.folder.path), [])

    def test_lone_image_gets_a_cue_sheet(self):
        image = make_iso(self.discs, USA_SERIAL, "tobble.iso")
        self.assertEqual(self.install(image), [READY, "state 2", "version 1.0.0"])
        self.assertEqual(read(os.path.join(self.data_dir, "tobble.iso")), read(image))
        mode = "MODE2/2352" if os.path.getsize(image) % 2352 == 0 else "MODE1/2048"
        self.assertEqual(read(os.path.join(self.data_dir, "tobble.cue")),
                         ('FILE "tobble.iso" BINARY\r\n  TRACK 01 %s\r\n    INDEX 01 00:00:00\r\n' % mode).encode())
        self.assertEqual(read(os.path.join(self.data_dir, "disc.txt")), b"QRSU-00417\ntobble.cue\n")

    def test_refused_copies_keep_the_installed_data(self):
        self.install_usa_disc()
        before = pr.tree(self.data_dir)

        other = make_iso(self.discs, "QRSX-99999", "other.iso")
        other_cue = write_cue(os.path.join(self.discs, "other.cue"), [("other.iso", "MODE1/2048")])
        make_iso(self.discs, USA_SERIAL, "split.iso")
        missing_cue = write_cue(os.path.join(self.discs, "split.cue"),
                                [("split.iso", "MODE1/2048"), ("split (Track 2).bin", "AUDIO")])
        notes = os.path.join(self.discs, "notes.txt")
        with open(notes, "w") as f:
            f.write("not a disc\n")
        cases = [
            ("another game's disc", other_cue,
             "That is a PlayStation disc of another game (QRSX-99999), not %s. Choose your %s disc image."
             % (pr.TITLE, pr.TITLE)),
            ("a missing track", missing_cue, 'The disc image is missing its track "split (Track 2).bin".'),
            ("not a disc image", notes,
             "Choose the .cue file of your %s disc image (or its .bin)." % pr.TITLE),
            ("a lone image of another game", other,
             "That is a PlayStation disc of another game (QRSX-99999), not %s. Choose your %s disc image."
             % (pr.TITLE, pr.TITLE)),
        ]
        for name, path, message in cases:
            with self.subTest(name):
                self.assertEqual(self.install(path), [message, "state 2", "version 1.0.0"])
                self.assertEqual(pr.tree(self.data_dir), before)
                self.assertFalse(os.path.exists(self.data_dir + ".part"))

    def test_refused_copy_without_earlier_data(self):
        missing = os.path.join(self.discs, "gone.cue")
        write_cue(missing, [("gone.bin", "MODE2/2352")])
        lines = self.install(missing)
        self.assertEqual(lines[0], "That is not a PlayStation disc image, or its tracks are missing. Choose the .cue "
                                   "file of your %s disc image, with its .bin beside it." % pr.TITLE)
        self.assertEqual(lines[1:], ["state 1", "version 1.0.0"])
        self.assertFalse(os.path.exists(self.data_dir))


if __name__ == "__main__":
    unittest.main()
