"""cmake/release.cmake on changelogs: the version, date and release notes it reads from the newest
entry, the one place that every package takes them from, and the entries it refuses."""

import os
import subprocess
import tempfile
import unittest

CMAKE = os.environ.get("ZODI_CMAKE", "cmake")
SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "cmake",
                      "release.cmake")
TRAILER = " -- Zodi Vod Odido maintainers <m@example.org>  %s\n"
ENTRY = "zodi-vod-odido (%s) unstable; urgency=medium\n\n  * A release.\n\n" + TRAILER
OLDER = "\nzodi-vod-odido (0.9.0) unstable; urgency=medium\n\n  * Older.\n\n" + \
        TRAILER % "Mon, 02 Feb 2026 10:00:00 +0000"


def read(changelog):
    """(exit status, what the script printed, the release notes it wrote or None) for the
    changelog text."""
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "changelog")
        notes = os.path.join(folder, "notes")
        with open(path, "w") as f:
            f.write(changelog)
        done = subprocess.run([CMAKE, "-DZODI_CHANGELOG=" + path, "-DZODI_NOTES=" + notes,
                               "-P", SCRIPT], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        written = None
        if os.path.exists(notes):
            with open(notes) as f:
                written = f.read()
    return done.returncode, done.stdout.decode(), written


class Release(unittest.TestCase):
    def test_the_newest_entry_gives_the_version_and_date(self):
        cases = [
            ("1.2.3", "Tue, 15 Dec 2026 19:30:00 +0000", "1.2.3 2026-12-15"),
            ("1.10.0", "Sat, 5 Sep 2026 08:00:00 +0200", "1.10.0 2026-09-05"),
            ("2.0.11", "Fri, 01 Jan 2027 00:00:00 -0500", "2.0.11 2027-01-01"),
        ]
        for version, date, expected in cases:
            with self.subTest(date=date):
                status, printed, _ = read((ENTRY % (version, date)) + OLDER)
                self.assertEqual((status, printed.strip()), (0, expected))

    def test_the_release_notes_are_the_newest_entrys_text(self):
        changelog = ("zodi-vod-odido (1.1.0) unstable; urgency=medium\n\n"
                     "  * Faster; smaller.\n"
                     "  * A long line that goes on\n    onto the next.\n\n" +
                     TRAILER % "Tue, 15 Dec 2026 19:30:00 +0000" + OLDER)
        status, _, notes = read(changelog)
        self.assertEqual(status, 0)
        self.assertEqual(notes, "Zodi Vod Odido 1.1.0 (2026-12-15)\n\n* Faster; smaller.\n"
                                "* A long line that goes on\n  onto the next.\n")

    def test_entries_that_stop_the_build(self):
        cases = [
            ("a Debian revision", (ENTRY % ("1.2.3-1", "Tue, 15 Dec 2026 19:30:00 +0000")),
             "version 1.2.3-1"),
            ("two numbers", (ENTRY % ("1.2", "Tue, 15 Dec 2026 19:30:00 +0000")),
             "version 1.2:"),
            ("another package", (ENTRY % ("1.2.3", "Tue, 15 Dec 2026 19:30:00 +0000")).replace(
                "zodi-vod-odido (", "xbill (", 1), "cannot read the version"),
            ("no trailer", "zodi-vod-odido (1.2.3) unstable; urgency=medium\n\n  * A release.\n",
             "no trailer line"),
            ("an unknown month", ENTRY % ("1.2.3", "Tue, 15 Dez 2026 19:30:00 +0000"),
             "no month called Dez"),
        ]
        for name, changelog, message in cases:
            with self.subTest(name):
                status, printed, notes = read(changelog)
                self.assertNotEqual(status, 0)
                self.assertIsNone(notes)
                self.assertIn(message, " ".join(printed.split()))


if __name__ == "__main__":
    unittest.main()
