"""cmake/release.cmake on changelogs: the date it reads from the newest entry, and the entries it
refuses, so that a package never carries a version other than the project's."""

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


def read(changelog, version="1.2.3"):
    """(exit status, what the script printed) for the changelog text."""
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "changelog")
        with open(path, "w") as f:
            f.write(changelog)
        done = subprocess.run([CMAKE, "-DPROJECT_VERSION=" + version, "-DZODI_CHANGELOG=" + path,
                               "-P", SCRIPT], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    return done.returncode, done.stdout.decode()


class Release(unittest.TestCase):
    def test_the_newest_entry_gives_the_date(self):
        cases = [
            ("Tue, 15 Dec 2026 19:30:00 +0000", "2026-12-15"),
            ("Sat, 5 Sep 2026 08:00:00 +0200", "2026-09-05"),
            ("Fri, 01 Jan 2027 00:00:00 -0500", "2027-01-01"),
        ]
        for date, expected in cases:
            with self.subTest(date=date):
                status, printed = read((ENTRY % ("1.2.3", date)) + OLDER)
                self.assertEqual((status, printed.strip()), (0, expected))

    def test_entries_that_stop_the_build(self):
        cases = [
            ("another version", (ENTRY % ("1.2.4", "Tue, 15 Dec 2026 19:30:00 +0000")),
             "version 1.2.4, the project 1.2.3"),
            ("a Debian revision", (ENTRY % ("1.2.3-1", "Tue, 15 Dec 2026 19:30:00 +0000")),
             "version 1.2.3-1"),
            ("another package", (ENTRY % ("1.2.3", "Tue, 15 Dec 2026 19:30:00 +0000")).replace(
                "zodi-vod-odido (", "xbill (", 1), "cannot read the version"),
            ("no trailer", "zodi-vod-odido (1.2.3) unstable; urgency=medium\n\n  * A release.\n",
             "no trailer line"),
            ("an unknown month", ENTRY % ("1.2.3", "Tue, 15 Dez 2026 19:30:00 +0000"),
             "no month called Dez"),
        ]
        for name, changelog, message in cases:
            with self.subTest(name):
                status, printed = read(changelog)
                self.assertNotEqual(status, 0)
                self.assertIn(message, " ".join(printed.split()))


if __name__ == "__main__":
    unittest.main()
