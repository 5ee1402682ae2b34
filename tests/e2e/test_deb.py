"""The Debian package on this machine: `dpkg -i` of the .deb in ZODI_DEB, every file where the
package says, the game started as a player starts it (the launcher found on a player's PATH, from
another folder) up to the menu and Esc, then `dpkg --purge`, after which nothing of it is left.
Run by scripts/deb_test.sh, as root: it installs into the system."""

import os
import shutil
import subprocess
import tempfile
import unittest

import navigate
from test_install import (DATA_NAMES, ICON_SIZES, check_icon, check_launcher_arguments,
                          check_manual_page, check_metainfo, desktop_entry, exec_arguments)
from zodi_e2e import Session

DEB = os.environ.get("ZODI_DEB", "")
PACKAGE = "zodi-vod-odido"
# Debian's PATH for a player's login shell (/etc/profile): the games folder is on it.
PLAYER_PATH = "/usr/local/bin:/usr/bin:/bin:/usr/local/games:/usr/games"

LAUNCHER = "/usr/games/zodi-vod-odido"
GAME = "/usr/libexec/zodi/zodi"
GAME_DATA = "/usr/share/games/zodi"
DESKTOP_ENTRY = "/usr/share/applications/zodi-vod-odido.desktop"
MANUAL_PAGE = "/usr/share/man/man6/zodi-vod-odido.6.gz"
METAINFO = "/usr/share/metainfo/org.example.zodivododido.metainfo.xml"
ICONS = {size: "/usr/share/icons/hicolor/%dx%d/apps/zodi-vod-odido.png" % (size, size)
         for size in ICON_SIZES}
DOCS = ["/usr/share/doc/zodi-vod-odido/copyright", "/usr/share/doc/zodi-vod-odido/changelog.gz"]
FILES = {LAUNCHER, GAME, DESKTOP_ENTRY, MANUAL_PAGE, METAINFO, *ICONS.values(), *DOCS,
         *(os.path.join(GAME_DATA, name) for name in DATA_NAMES)}
# Folders that only this package has.
OWN_FOLDERS = [GAME_DATA, os.path.dirname(GAME), "/usr/share/doc/zodi-vod-odido"]


def dpkg(*args, check=True):
    done = subprocess.run(["dpkg"] + list(args), stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    if check and done.returncode != 0:
        raise AssertionError("dpkg %s: %s" % (" ".join(args), done.stdout.decode(errors="replace")))
    return done


def installed():
    done = subprocess.run(["dpkg-query", "-W", "-f", "${Status}", PACKAGE],
                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    return done.returncode == 0 and done.stdout.decode() == "install ok installed"


class Package(unittest.TestCase):
    def setUp(self):
        self.assertTrue(os.path.isfile(DEB), "ZODI_DEB names no .deb: %r" % DEB)
        self.assertEqual(os.getuid(), 0, "dpkg -i needs root")
        self.assertFalse(installed(), "%s is installed already: purge it first" % PACKAGE)
        self.work = tempfile.mkdtemp(prefix="zodi-deb-")

    def tearDown(self):
        # Whatever failed, the machine is left without the package.
        if dpkg("-s", PACKAGE, check=False).returncode == 0:
            dpkg("--purge", PACKAGE, check=False)
        shutil.rmtree(self.work, ignore_errors=True)

    def test_install_play_and_purge(self):
        version = subprocess.run(["dpkg-deb", "-f", DEB, "Version"], check=True,
                                 stdout=subprocess.PIPE).stdout.decode().strip()
        dpkg("-i", DEB)
        self.assertTrue(installed())

        # The package's own list: exactly our files, all of them there.
        listed = dpkg("-L", PACKAGE).stdout.decode().splitlines()
        files = {p for p in listed if os.path.isfile(p) and not os.path.isdir(p)}
        self.assertEqual(files, FILES)
        self.assertTrue(os.access(LAUNCHER, os.X_OK))
        self.assertTrue(os.access(GAME, os.X_OK))

        # What a player and a software centre see of it.
        launcher = shutil.which("zodi-vod-odido", path=PLAYER_PATH)
        self.assertEqual(launcher, LAUNCHER)
        self.assertEqual(check_launcher_arguments(self, launcher), version)
        check_manual_page(self, MANUAL_PAGE, [GAME_DATA + "/", GAME])
        check_metainfo(self, METAINFO, version)
        entry = desktop_entry(DESKTOP_ENTRY)
        self.assertEqual(exec_arguments(entry["Exec"]), [LAUNCHER])
        validated = subprocess.run(["desktop-file-validate", DESKTOP_ENTRY],
                                   stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        self.assertEqual((validated.returncode, validated.stdout), (0, b""))
        for size, icon in ICONS.items():
            check_icon(self, icon, size)

        # Played: the launcher from the player's PATH, started in a folder without data files.
        with Session("deb") as session:
            session.env["PATH"] = PLAYER_PATH
            navigate.to_intro(session, timeout=10, folder=self.work, program="zodi-vod-odido")
            pid = session.game.pid
            self.assertEqual(os.readlink("/proc/%d/exe" % pid), GAME)
            self.assertEqual(os.readlink("/proc/%d/cwd" % pid), GAME_DATA)
            windows = subprocess.run(
                ["xdotool", "search", "--class", "^%s$" % entry["StartupWMClass"]],
                env=session.env, stdout=subprocess.PIPE).stdout.split()
            self.assertEqual(len(windows), 1)
            navigate.leave_for_menu(session, timeout=10)
            session.key("Escape", hold=0.5)
            self.assertEqual(session.wait_exit(timeout=10), 0, session.stderr)

        dpkg("--purge", PACKAGE)
        self.assertFalse(dpkg("-s", PACKAGE, check=False).returncode == 0)
        self.assertEqual([p for p in listed if p not in ("/.",) and
                          (os.path.exists(p) or os.path.islink(p)) and not os.path.isdir(p)], [])
        for folder in OWN_FOLDERS:
            self.assertFalse(os.path.exists(folder), folder)


if __name__ == "__main__":
    unittest.main()
