"""The installed game: `cmake --install` into a private prefix, the menu entry and its icons, the
manual page and the software-centre metadata, the launcher started from another folder, and the
uninstall target that takes it all away again."""

import filecmp
import os
import re
import shutil
import subprocess
import tempfile
import unittest

import navigate
from zodi_e2e import DATA_DIR, Session

BUILD_DIR = os.environ.get("ZODI_BUILD_DIR", "build")
CMAKE = os.environ.get("ZODI_CMAKE", "cmake")
# Where the build installs when no --prefix is given.
CONFIGURED_PREFIX = os.environ.get("ZODI_INSTALL_PREFIX", "/usr/local")
MANIFEST = os.path.join(BUILD_DIR, "install_manifest.txt")

DATA_NAMES = ["gfx.dat", "pal.bmp", "zombie.fnt", "ocr.fnt", "uhuhuhu.mp2", "news.mp2",
              "menusel.mp2", "60s.mp2", "10secs.mp2", "menu.mp2", "bzzt.mp2", "noenergy.mp2",
              "qm_enemy.it"]
LAUNCHER = "bin/zodi-vod-odido"
GAME = "libexec/zodi/zodi"
GAME_DATA = "share/zodi"
DESKTOP_ENTRY = "share/applications/zodi-vod-odido.desktop"
ICON_SIZES = [32, 48, 64, 128, 256]
ICONS = {size: "share/icons/hicolor/%dx%d/apps/zodi-vod-odido.png" % (size, size)
         for size in ICON_SIZES}
MANUAL_PAGE = "share/man/man6/zodi-vod-odido.6"
METAINFO = "share/metainfo/org.example.zodivododido.metainfo.xml"
# A prefix with the characters that need quoting in a shell script and in a menu entry.
PREFIX_NAME = "Zodi's $games 100%"


def desktop_entry(path):
    """The keys of the [Desktop Entry] group, string escapes undone."""
    entry = {}
    with open(path, encoding="utf-8") as f:
        for line in f.read().splitlines():
            if "=" in line and not line.startswith("#"):
                key, value = line.split("=", 1)
                entry[key] = _unescape(value, {"s": " ", "n": "\n", "t": "\t", "r": "\r",
                                               "\\": "\\", ";": "\\;"})
    return entry


def _unescape(text, escapes):
    out, i = [], 0
    while i < len(text):
        if text[i] == "\\" and i + 1 < len(text) and text[i + 1] in escapes:
            out.append(escapes[text[i + 1]])
            i += 2
        else:
            out.append(text[i])
            i += 1
    return "".join(out)


def exec_arguments(value):
    """The arguments of an Exec value: double quotes group, a backslash inside them escapes
    the next character, %% is a plain %."""
    arguments, current, quoted, i = [], None, False, 0
    while i < len(value):
        c = value[i]
        if quoted and c == "\\" and i + 1 < len(value):
            current += value[i + 1]
            i += 1
        elif c == '"':
            quoted = not quoted
            current = current or ""
        elif c == " " and not quoted:
            if current is not None:
                arguments.append(current)
            current = None
        elif c == "%" and value[i + 1:i + 2] == "%":
            current = (current or "") + "%"
            i += 1
        else:
            current = (current or "") + c
        i += 1
    if current is not None:
        arguments.append(current)
    return arguments


def check_icon(test, path, size):
    """A PNG of the stated size: transparent corners around an opaque middle."""
    described = subprocess.run(["identify", "-format", "%m %w %h", path], check=True,
                               stdout=subprocess.PIPE).stdout.decode()
    test.assertEqual(described, "PNG %d %d" % (size, size), path)
    rgba = subprocess.run(["convert", path, "-depth", "8", "rgba:-"], check=True,
                          stdout=subprocess.PIPE).stdout
    alpha = lambda x, y: rgba[(y * size + x) * 4 + 3]
    test.assertEqual([alpha(0, 0), alpha(size - 1, size - 1)], [0, 0], path)
    test.assertEqual(alpha(size // 2, size // 2), 255, path)


def check_manual_page(test, path, files):
    """The page formats without a warning, and its FILES section names the installed paths."""
    done = subprocess.run(["man", "--warnings", "-l", path], env=dict(os.environ, MANWIDTH="80"),
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    test.assertEqual(done.returncode, 0, done.stderr.decode(errors="replace"))
    test.assertEqual(done.stderr, b"")
    text = re.sub(".\b", "", done.stdout.decode())
    for name in ["NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "CONTROLS", "FILES",
                 "ENVIRONMENT", "EXIT STATUS"]:
        test.assertRegex(text, "(?m)^%s$" % name)
    for file in files:
        test.assertIn(file, text)


def check_metainfo(test, path, version):
    """appstreamcli accepts the metadata, offline, and its newest release is this version."""
    done = subprocess.run(["appstreamcli", "validate", "--pedantic", "--no-net", path],
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    test.assertEqual(done.returncode, 0, done.stdout.decode(errors="replace"))
    with open(path, encoding="utf-8") as f:
        releases = re.findall(r'<release version="([^"]+)" date="([0-9-]+)"', f.read())
    test.assertEqual(releases[0][0], version)


def check_launcher_arguments(test, launcher):
    """--version and --help are answered without starting the game; anything else is refused.
    Returns the version."""
    version = subprocess.run([launcher, "--version"], stdout=subprocess.PIPE, check=True,
                             env={}).stdout.decode()
    test.assertRegex(version, r"^zodi-vod-odido [0-9]+\.[0-9]+\.[0-9]+\n$")
    shown = subprocess.run([launcher, "--help"], stdout=subprocess.PIPE, check=True, env={})
    test.assertTrue(shown.stdout.startswith(b"Usage: zodi-vod-odido [--help | --version]\n"))
    # No display in the environment: a launcher that started the game would end with status 0.
    for arguments in (["--fullscreen"], ["--version", "--help"], ["--help", "x"], ["-h"]):
        refused = subprocess.run([launcher] + arguments, stdout=subprocess.PIPE,
                                 stderr=subprocess.PIPE, env={})
        test.assertEqual(refused.returncode, 2, arguments)
        test.assertEqual(refused.stdout, b"", arguments)
        test.assertTrue(refused.stderr.startswith(
            b"zodi-vod-odido: unknown argument: " + arguments[0].encode() + b"\n"), arguments)
    return version.split()[1]


def installed_files(root):
    """Every file and symbolic link under the folder, relative to it."""
    found = set()
    for folder, dirs, files in os.walk(root):
        for name in files + [d for d in dirs if os.path.islink(os.path.join(folder, d))]:
            found.add(os.path.relpath(os.path.join(folder, name), root))
    return found


class Install(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="zodi-install-")
        self.prefix = os.path.join(self.work, PREFIX_NAME)
        # Installing writes the build's manifest: whatever it listed before (an install into
        # /usr/local, say) must still be there for the uninstall target afterwards.
        self.saved_manifest = None
        if os.path.exists(MANIFEST):
            with open(MANIFEST, "rb") as f:
                self.saved_manifest = f.read()

    def tearDown(self):
        if self.saved_manifest is None:
            if os.path.exists(MANIFEST):
                os.remove(MANIFEST)
        else:
            with open(MANIFEST, "wb") as f:
                f.write(self.saved_manifest)
        shutil.rmtree(self.work, ignore_errors=True)

    def run_cmake(self, *args, destdir=None):
        env = dict(os.environ)
        env.pop("DESTDIR", None)
        if destdir:
            env["DESTDIR"] = destdir
        done = subprocess.run([CMAKE] + list(args), env=env, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT)
        self.assertEqual(done.returncode, 0, done.stdout.decode(errors="replace"))

    def path(self, relative):
        return os.path.join(self.prefix, relative)

    def check_installed_files(self, root, prefix):
        """Exactly the game's files under root, each listed in the manifest as it lies under
        prefix (the same folder unless staged with DESTDIR)."""
        expected = {LAUNCHER, GAME, DESKTOP_ENTRY, MANUAL_PAGE, METAINFO}
        expected.update(ICONS.values())
        expected.update(os.path.join(GAME_DATA, name) for name in DATA_NAMES)
        self.assertEqual(installed_files(root), expected)
        with open(MANIFEST, encoding="utf-8") as f:
            listed = set(f.read().splitlines())
        self.assertEqual(listed, {os.path.join(prefix, p) for p in expected})
        for name in DATA_NAMES:
            self.assertTrue(filecmp.cmp(os.path.join(DATA_DIR, name),
                                        os.path.join(root, GAME_DATA, name), shallow=False),
                            name)
        self.assertTrue(os.access(os.path.join(root, LAUNCHER), os.X_OK))
        self.assertTrue(os.access(os.path.join(root, GAME), os.X_OK))

    def check_uninstalled(self, root):
        self.assertEqual(installed_files(root), set())
        for folder in (GAME_DATA, os.path.dirname(GAME)):
            self.assertFalse(os.path.exists(os.path.join(root, folder)), folder)

    def check_menu_entry(self):
        """The entry is valid, runs the installed launcher and shows the installed icon.
        Returns the launcher it names."""
        validate = shutil.which("desktop-file-validate")
        self.assertIsNotNone(validate, "desktop-file-validate (desktop-file-utils) is missing")
        done = subprocess.run([validate, self.path(DESKTOP_ENTRY)], stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT)
        self.assertEqual(done.returncode, 0, done.stdout.decode(errors="replace"))
        self.assertEqual(done.stdout, b"")

        entry = desktop_entry(self.path(DESKTOP_ENTRY))
        self.assertEqual(entry["Type"], "Application")
        self.assertEqual(entry["Name"], "Zodi Vod Odido")
        self.assertEqual(exec_arguments(entry["Exec"]), [self.path(LAUNCHER)])
        self.window_class = entry["StartupWMClass"]
        icons = [os.path.join(folder, entry["Icon"] + ".png") for folder, _, _ in
                 os.walk(self.path("share/icons/hicolor"))]
        self.assertEqual(sorted(i for i in icons if os.path.isfile(i)),
                         sorted(self.path(icon) for icon in ICONS.values()))
        for size, icon in ICONS.items():
            check_icon(self, self.path(icon), size)
        return exec_arguments(entry["Exec"])[0]

    def start(self, session, program, folder):
        # The launcher hands its process over to the game, in the installed data folder.
        navigate.to_intro(session, timeout=10, folder=folder, program=program)
        pid = session.game.pid
        self.assertEqual(os.readlink("/proc/%d/exe" % pid), self.path(GAME))
        self.assertEqual(os.readlink("/proc/%d/cwd" % pid), self.path(GAME_DATA))
        # The desktop ties the game's window to its entry by the window's class.
        windows = subprocess.run(["xdotool", "search", "--class", "^%s$" % self.window_class],
                                 env=session.env, stdout=subprocess.PIPE).stdout.split()
        self.assertEqual(len(windows), 1, self.window_class)

    def test_install_play_from_another_folder_and_uninstall(self):
        self.run_cmake("--install", BUILD_DIR, "--prefix", self.prefix)
        self.check_installed_files(self.prefix, self.prefix)
        launcher = self.check_menu_entry()
        version = check_launcher_arguments(self, launcher)
        check_metainfo(self, self.path(METAINFO), version)
        check_manual_page(self, self.path(MANUAL_PAGE), [self.path(GAME_DATA), self.path(GAME)])

        # Started as the menu entry starts it, from a folder without any data file.
        with Session("install-launcher") as session:
            self.start(session, launcher, self.work)
            navigate.leave_for_menu(session, timeout=10)
            session.key("Escape", hold=0.5)
            self.assertEqual(session.wait_exit(timeout=10), 0)

        # Through a symbolic link elsewhere, as a player's own bin folder would hold it.
        links = os.path.join(self.work, "links")
        os.makedirs(links)
        os.symlink(self.path(LAUNCHER), os.path.join(links, "zodi"))
        with Session("install-symlink") as session:
            self.start(session, os.path.join(links, "zodi"), links)

        self.run_cmake("--build", BUILD_DIR, "--target", "uninstall")
        self.check_uninstalled(self.prefix)

    def test_a_staged_install_names_its_final_place_and_uninstalls_with_the_same_destdir(self):
        stage = os.path.join(self.work, "stage")
        root = stage + CONFIGURED_PREFIX
        self.run_cmake("--install", BUILD_DIR, destdir=stage)
        self.check_installed_files(root, CONFIGURED_PREFIX)
        entry = desktop_entry(os.path.join(root, DESKTOP_ENTRY))
        self.assertEqual(exec_arguments(entry["Exec"]),
                         [os.path.join(CONFIGURED_PREFIX, LAUNCHER)])

        self.run_cmake("--build", BUILD_DIR, "--target", "uninstall", destdir=stage)
        self.check_uninstalled(root)


if __name__ == "__main__":
    unittest.main()
