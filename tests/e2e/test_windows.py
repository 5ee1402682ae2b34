"""The Windows build under wine, beside the screens that test_frontend and test_game drive
(scripts/windows.sh --test runs them all with ZODI_BIN set to scripts/windows/wine-game): the
window closed by its close button or Alt+F4, a message box closed by the player, the
program's manifest, the picture on a display scaled to 150 %, sound through Windows' audio to a
sound server, and the installer in a fresh wine prefix from install to uninstall. Not part of ./test: it needs the cross build."""

import glob
import os
import re
import subprocess
import tempfile
import unittest
from xml.etree import ElementTree

import navigate
import screens
from navigate import game_window, to_game, to_menu
from sound_server import RecordedServer
from zodi_e2e import Session

SETUP = os.environ.get("ZODI_WINDOWS_SETUP", "")
UNINSTALL_KEY = r"Software\Microsoft\Windows\CurrentVersion\Uninstall\ZodiVodOdido"
# wine's own helpers that set up a prefix; the file browser and menu builder stay off, so that
# nothing lands on the build machine's desktop.
WINE_QUIET = {"WINEDEBUG": "-all", "WINEDLLOVERRIDES": "mscoree,mshtml,winemenubuilder.exe="}
# wine reads command lines and paths in the locale's encoding: UTF-8, for folder names in any
# letters.
WINE_UTF8 = {"LANG": "C.UTF-8"}


class Window(unittest.TestCase):
    def test_the_close_button_and_alt_f4_end_the_game_with_status_0(self):
        for how in ("close button", "alt+F4"):
            with self.subTest(how), Session("windows-close-" + how.split()[0], screen=(1024, 768),
                                            window_manager=True) as session:
                to_menu(session, audio_driver="dummy")
                window = game_window(session)
                self.assertIsNotNone(window)
                session.xdotool("windowactivate", "--sync", window)
                if how == "alt+F4":
                    session.xdotool("key", "alt+F4")
                else:
                    # What the window manager does for the close button.
                    subprocess.run(["wmctrl", "-i", "-c", window], env=session.env, check=True)
                self.assertEqual(session.wait_exit(timeout=20), 0)

    def test_a_missing_data_file_is_named_in_a_box_and_the_game_then_ends_with_status_1(self):
        for how in ("Return", "click"):
            with self.subTest(how), Session("windows-box-" + how) as session, \
                    tempfile.TemporaryDirectory() as empty:
                session.start(folder=empty, audio_driver="dummy")
                # Printed on standard error too, in text mode: a Windows line end.
                self.assertEqual(session.message_box(close=False).rstrip("\r"),
                                 'Cannot load "uhuhuhu.mp2".')
                session.close_message_box(session.message_box_window(), how=how)
                self.assertEqual(session.wait_exit(timeout=20), 1)


class Manifest(unittest.TestCase):
    """What the program tells Windows before it starts, read back from the built .exe."""

    def test_the_program_asks_for_real_pixels_utf_8_and_the_players_own_rights(self):
        exe = os.environ.get("ZODI_WINDOWS_EXE", "")
        if not os.path.isfile(exe):
            self.skipTest("ZODI_WINDOWS_EXE names no program")
        # The manifest that Windows reads: resource type 24, number 1.
        found = subprocess.run(["wrestool", "-x", "--raw", "--type=24", "--name=1", exe],
                               stdout=subprocess.PIPE, check=True).stdout
        self.assertTrue(found, "no manifest in the program")
        root = ElementTree.fromstring(found)

        def texts(tag):
            return [e.text.strip() for e in root.iter() if e.tag.endswith("}" + tag) and e.text]

        def attributes(tag, name):
            return [e.get(name) for e in root.iter() if e.tag.endswith("}" + tag)]

        self.assertEqual(texts("dpiAwareness"), ["PerMonitorV2, PerMonitor"])
        self.assertEqual(texts("dpiAware"), ["true/pm"])
        self.assertEqual(texts("activeCodePage"), ["UTF-8"])
        self.assertEqual(attributes("requestedExecutionLevel", "level"), ["asInvoker"])
        self.assertIn("{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}", attributes("supportedOS", "Id"),
                      "Windows 10 and 11 named as supported")
        controls = [e for e in root.iter() if e.tag.endswith("}assemblyIdentity")
                    and e.get("name") == "Microsoft.Windows.Common-Controls"]
        self.assertEqual([e.get("version") for e in controls], ["6.0.0.0"])


class Sound(unittest.TestCase):
    def test_a_game_is_heard_through_windows_audio_on_a_sound_server(self):
        with Session("windows-sound") as session:
            server = RecordedServer(session.work)
            try:
                server.start()
                heard = server.record()
                # SDL's WASAPI output, which wine plays through PulseAudio.
                to_game(session, audio_driver="wasapi",
                        extra_env={"PULSE_SERVER": server.env["PULSE_SERVER"]})
                navigate.wait_for_recorded_sound(heard, "the game heard through the server")
                navigate.leave_for_menu(session, key="Escape", timeout=15)
                session.key("Escape", hold=0.3)
                self.assertEqual(session.wait_exit(timeout=20), 0)
            finally:
                server.stop()


def wine(prefix, *command, check=True):
    """A wine program in the prefix, without a display, once the prefix's last process ends."""
    env = dict(os.environ, WINEPREFIX=prefix, **WINE_QUIET, **WINE_UTF8)
    env.pop("DISPLAY", None)
    result = subprocess.run(["wine"] + list(command), env=env, stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, check=check)
    # The installer and the uninstaller hand over to processes of their own: done when the
    # prefix's last process is.
    subprocess.run(["wineserver", "-w"], env=env, check=True)
    return result


class ScaledDisplay(unittest.TestCase):
    def test_at_150_percent_the_picture_fills_the_screens_real_pixels_as_at_100(self):
        exe = os.environ.get("ZODI_WINDOWS_EXE", "")
        if not os.path.isfile(exe):
            self.skipTest("ZODI_WINDOWS_EXE names no program")
        width, height = screen = (1920, 1080)
        titles = {}
        for dpi in (96, 144):
            with self.subTest(dpi=dpi), Session("windows-dpi-%d" % dpi, screen=screen) as session:
                # A prefix of its own, with the desktop's DPI that Windows' display settings
                # set: 144 is 150 %.
                prefix = os.path.join(session.work, "prefix")
                wine(prefix, "wineboot", "--init")
                wine(prefix, "reg", "add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels",
                     "/t", "REG_DWORD", "/d", str(dpi), "/f")
                to_menu(session, audio_driver="dummy", extra_env={"WINEPREFIX": prefix})
                shot = session.whole_screen("menu-whole")
                x0, y0, box_width, box_height = navigate.check_fills_screen(self, shot, width,
                                                                            height)
                titles[dpi] = list(shot.region(x0, y0, x0 + box_width, y0 + box_height // 4))
                navigate.choose_credits(session)
                session.key("space")
                session.wait_for_screen("menu-again", screens.is_menu, timeout=20)
                session.key("Escape", hold=0.3)
                self.assertEqual(session.wait_exit(timeout=20), 0)
        differing = sum(1 for a, b in zip(titles[96], titles[144]) if a != b)
        self.assertEqual(differing, 0, "pixels of the title that differ")


class Installer(unittest.TestCase):
    def files(self, prefix):
        """Every file of the prefix's drive C but the temporary ones."""
        drive = os.path.join(prefix, "drive_c")
        found = set()
        for folder, _, names in os.walk(drive):
            relative = os.path.relpath(folder, drive)
            if not re.search(r"(^|/)(Temp|temp)(/|$)", relative):
                found.update(os.path.join(relative, name) for name in names)
        return found

    def shortcut_target(self, shortcut):
        """The program that a shortcut starts: the path as the shortcut keeps it in UTF-16
        (whole, whatever the letters), else in the code page's narrow characters."""
        with open(shortcut, "rb") as f:
            data = f.read()
        for start in (0, 1):
            found = re.search(r"[A-Z]:\\[^\0]*?\.exe", data[start:].decode("utf-16-le", "replace"),
                              re.IGNORECASE)
            if found:
                return found.group()
        found = re.search(rb"[A-Z]:\\[^\0]*?\.exe", data, re.IGNORECASE)
        return found.group().decode() if found else None

    @unittest.skipUnless(SETUP, "ZODI_WINDOWS_SETUP names no installer")
    def test_silent_install_start_from_the_shortcut_and_silent_uninstall(self):
        # wine's user is an administrator: the installer's own choice is all users. The
        # uninstaller is always started from its folder with no mode, as a double click starts it.
        for name, switches, hive in (
                ("default folder", [], "HKLM"),
                # A folder named with a letter outside the ANSI code page.
                ("omega", ["/D=C:\\ZodiΩ"], "HKLM"),
                ("current user", ["/CurrentUser"], "HKCU")):
            with self.subTest(name), \
                    Session("windows-installer-" + name.replace(" ", "-"),
                            screen=(800, 600)) as session:
                self.install_play_uninstall(session, switches, hive + "\\" + UNINSTALL_KEY)

    def install_play_uninstall(self, session, switches, uninstall_key):
        prefix = os.path.join(session.work, "prefix")
        wine(prefix, "wineboot", "--init")
        before = self.files(prefix)

        wine(prefix, SETUP, "/S", *switches)
        shortcuts = glob.glob(os.path.join(glob.escape(prefix), "drive_c", "**",
                                           "Zodi Vod Odido.lnk"), recursive=True)
        self.assertEqual(len(shortcuts), 1, "one Start-menu shortcut")
        target = self.shortcut_target(shortcuts[0])
        self.assertIsNotNone(target, "the shortcut names a program")
        folder_switch = [switch for switch in switches if switch.startswith("/D=")]
        if folder_switch:
            self.assertEqual(target, folder_switch[0][len("/D="):] + "\\zodi-vod-odido.exe")
        # reg prints in the console's code page: only the values' names are read.
        entry = wine(prefix, "reg", "query", uninstall_key).stdout.decode(errors="replace")
        for value in ("DisplayName", "DisplayVersion", "Publisher", "EstimatedSize",
                      "UninstallString", "QuietUninstallString"):
            self.assertIn(value, entry)

        # The game from the shortcut's target, in its folder as the shortcut starts it.
        folder = subprocess.run(["winepath", "-u", target.rsplit("\\", 1)[0]],
                                env=dict(os.environ, WINEPREFIX=prefix, **WINE_QUIET, **WINE_UTF8),
                                stdout=subprocess.PIPE, check=True).stdout.decode().strip()
        self.assertTrue(os.path.isdir(folder), folder)
        navigate.to_menu(session, timeout=30, folder=folder, audio_driver="dummy",
                         extra_env=dict(WINE_UTF8, WINEPREFIX=prefix, ZODI_WINDOWS_EXE=target))
        session.key("Escape", hold=0.3)
        self.assertEqual(session.wait_exit(timeout=20), 0)

        uninstaller = target.rsplit("\\", 1)[0] + "\\uninstall.exe"
        wine(prefix, uninstaller, "/S")
        self.assertEqual(self.files(prefix) - before, set(), "files left behind")
        self.assertFalse(os.path.exists(folder), "the game's folder is left")
        self.assertNotEqual(wine(prefix, "reg", "query", uninstall_key,
                                      check=False).returncode, 0, "the entry is left")

if __name__ == "__main__":
    unittest.main()
