"""The game on a bare X server, with no window manager, as kiosks and bare X sessions run it:
nobody else gives its window or its message box the keyboard. And the window's own icon."""

import ctypes
import os
import subprocess
import tempfile
import unittest

import screens
from navigate import QUIET_AUDIO, error_lines, game_window, leave_for_menu, to_intro
from zodi_e2e import Session, poll

# The desktop icons that the build drew (icon-SIZE.png); not given where the build draws none.
ICON_DIR = os.environ.get("ZODI_ICON_DIR")


def focused_window(session):
    """The window that has the keyboard, as a number; None when no window has it."""
    done = subprocess.run(["xdotool", "getwindowfocus"], env=session.env, stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL)
    return int(done.stdout) if done.returncode == 0 and done.stdout.strip() else None


def take_keyboard_away(session, window):
    """The keyboard to no window at all, as when another program's window that had it closes
    (SDL's own windows give it back to nobody)."""
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XSetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_ulong]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(session.env["DISPLAY"].encode())
    if not display:
        raise RuntimeError("cannot open display " + session.env["DISPLAY"])
    no_window = revert_to_none = current_time = 0
    x11.XSetInputFocus(display, no_window, revert_to_none, current_time)
    x11.XSync(display, 0)
    x11.XCloseDisplay(display)
    poll(lambda: focused_window(session) is None, "the keyboard on no window", timeout=5)


def hide_and_show(session, window):
    """The window unmapped and mapped again, as by a program that manages no more than that."""
    session.xdotool("windowunmap", "--sync", window)
    session.xdotool("windowmap", "--sync", window)


def icon_pixels(path):
    """A PNG's pixels as the window's icon property holds them: 0xAARRGGBB, row by row."""
    rgba = subprocess.run(["convert", path, "-depth", "8", "rgba:-"], check=True,
                          stdout=subprocess.PIPE).stdout
    return [rgba[i + 3] << 24 | rgba[i] << 16 | rgba[i + 1] << 8 | rgba[i + 2]
            for i in range(0, len(rgba), 4)]


class Keyboard(unittest.TestCase):
    def test_the_window_gets_the_keyboard_back_when_shown_again_or_clicked(self):
        # How the keyboard goes, and whether the player clicks on the game before typing.
        cases = [
            ("hidden-and-shown", hide_and_show, False),
            ("taken-then-clicked", take_keyboard_away, True),
        ]
        for label, upset, click in cases:
            with self.subTest(label), Session("bare-" + label) as session:
                to_intro(session, **QUIET_AUDIO)
                window = game_window(session)
                upset(session, window)
                if click:
                    # The intro takes no clicks: only the keyboard comes of it.
                    session.click(*screens.OUTSIDE_CAPTIONS)
                poll(lambda: focused_window(session) == int(window), "the keyboard on the game",
                     timeout=5, details=lambda: "it is on %s" % focused_window(session))
                # A key ends the intro long before its own end, and Esc ends the game.
                leave_for_menu(session, timeout=5)
                session.key("Escape", hold=0.3)
                self.assertEqual(session.wait_exit(timeout=10), 0)
                self.assertEqual(error_lines(session), [])

    def test_a_message_box_takes_the_keyboard_and_closes_with_return_or_esc(self):
        for key in ("Return", "Escape"):
            with self.subTest(key), Session("bare-box-" + key, screen=(1024, 768)) as session, \
                    tempfile.TemporaryDirectory() as empty:
                session.start(folder=empty, **QUIET_AUDIO)
                self.assertEqual(session.message_box(close=False), 'Cannot load "uhuhuhu.mp2".')
                box = int(session.message_box_window(), 16)
                # The pointer away from the box: the box has the keyboard wherever the pointer is.
                session.move_on_screen(0, 0)
                poll(lambda: focused_window(session) == box, "the keyboard on the box", timeout=5,
                     details=lambda: "it is on %s" % focused_window(session))
                session.key(key)
                self.assertEqual(session.wait_exit(timeout=10), 1)
                self.assertEqual(error_lines(session), ['Cannot load "uhuhuhu.mp2".'])


class WindowIcon(unittest.TestCase):
    @unittest.skipUnless(ICON_DIR, "this build draws no icons")
    def test_the_window_shows_the_saucer_of_the_desktop_icons(self):
        with Session("window-icon") as session:
            to_intro(session, **QUIET_AUDIO)
            shown = subprocess.run(
                ["xprop", "-id", game_window(session), "-notype", "32c", "_NET_WM_ICON"],
                env=session.env, stdout=subprocess.PIPE, check=True).stdout.decode()
            self.assertIn(" = ", shown, shown)
            values = [int(v) for v in shown.split(" = ", 1)[1].split(",")]
            self.assertEqual(values[:2], [64, 64])
            expected = icon_pixels(os.path.join(ICON_DIR, "icon-64.png"))
            self.assertEqual(len(values) - 2, len(expected))
            differing = sum(1 for a, b in zip(values[2:], expected) if a != b)
            self.assertEqual(differing, 0, "%d of %d pixels differ from icon-64.png" % (
                differing, len(expected)))


if __name__ == "__main__":
    unittest.main()
