"""The game on a desktop: full screen on large screens, under a window manager, closed as a
player closes windows, keys that belong to the desktop, and message boxes that a player can
reach and close."""

import ctypes
import os
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

import screens
from zodi_e2e import Session, fit_picture

# A close request ends the game at once: allow for a loaded machine.
PROMPT_SECONDS = 0.5


def to_menu(session):
    session.start()
    session.wait_for_screen("intro", lambda s: not screens.is_black(s), timeout=20)
    session.key("space")
    session.move(*session.on_screen(*screens.OUTSIDE_CAPTIONS))
    return session.wait_for_screen("menu", lambda s: screens.is_menu(s.picture()), timeout=20)


def to_game(session):
    to_menu(session)
    session.click(*session.on_screen(*screens.CAPTION_POINTS[0]), hold=0.2)
    return session.wait_for_screen("game", lambda s: screens.is_game(s.picture()), timeout=20)


def to_credits(session):
    to_menu(session)
    session.click(*session.on_screen(*screens.CAPTION_POINTS[2]), hold=0.2)
    return session.wait_for_screen(
        "credits", lambda s: not screens.is_menu(s.picture()) and
        len(screens.credits_text_rows(s.picture())) > 10, timeout=20)


def game_window(session):
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--class", "zodi"],
                           env=session.env, stdout=subprocess.PIPE).stdout.split()
    return found[0].decode() if found else None


def exits_within(session, seconds, started):
    status = session.wait_exit(timeout=10)
    return status, time.time() - started


class FullScreen(unittest.TestCase):
    def test_the_picture_fills_the_screen_at_four_by_three_and_captions_answer_there(self):
        for width, height in [(1024, 768), (1920, 1080), (3840, 2160)]:
            with self.subTest(screen="%dx%d" % (width, height)), \
                    Session("fullscreen-%dx%d" % (width, height), screen=(width, height)) as session:
                shot = to_menu(session)
                x0, y0, fitted_width, fitted_height = fit_picture(width, height)
                self.assertEqual(fitted_height, height)
                # Black on either side of the picture, nothing but black.
                for left, right in [(0, x0), (x0 + fitted_width, width)]:
                    if right > left:
                        self.assertEqual(
                            shot.count(left, 0, right, height, lambda p: max(p) > 8), 0)
                # The caption drawn at "Credits" is chosen where it is shown.
                session.click(*session.on_screen(*screens.CAPTION_POINTS[2]), hold=0.2)
                session.wait_for_screen(
                    "credits", lambda s: len(screens.credits_text_rows(s.picture())) > 10 and
                    not screens.is_menu(s.picture()), timeout=20)
                session.key("space")
                session.wait_for_screen("menu-again", lambda s: screens.is_menu(s.picture()),
                                        timeout=20)
                session.key("Escape", hold=0.3)
                self.assertEqual(session.wait_exit(timeout=20), 0)


class UnderAWindowManager(unittest.TestCase):
    def test_close_requests_end_the_game_promptly_from_every_screen(self):
        cases = [
            ("menu", to_menu, "wmctrl"),
            ("game", to_game, "alt+F4"),
            ("credits", to_credits, "wmctrl"),
            ("game", to_game, "SIGHUP"),
            ("menu", to_menu, "SIGTERM"),
        ]
        for label, reach, how in cases:
            with self.subTest(screen=label, how=how), \
                    Session("close-%s-%s" % (label, how), screen=(1024, 768),
                            window_manager=True) as session:
                reach(session)
                window = game_window(session)
                started = time.time()
                if how == "wmctrl":
                    session.xdotool("windowactivate", "--sync", window)
                    subprocess.run(["wmctrl", "-i", "-c", window], env=session.env, check=True)
                elif how == "alt+F4":
                    session.xdotool("windowactivate", "--sync", window)
                    started = time.time()
                    session.xdotool("key", "alt+F4")
                else:
                    session.game.send_signal(getattr(signal, how))
                status, seconds = exits_within(session, PROMPT_SECONDS, started)
                self.assertEqual(status, 0, session.stderr[-2000:])
                self.assertLess(seconds, PROMPT_SECONDS)
                print("%s on the %s: ended in %.3f s" % (how, label, seconds))

    def test_the_desktops_keys_leave_a_round_running(self):
        with Session("desktop-keys", screen=(1024, 768), window_manager=True) as session:
            to_game(session)
            for key in ["Print", "XF86AudioRaiseVolume", "alt+Tab", "shift", "ctrl"]:
                session.xdotool("key", key)
                time.sleep(0.3)
                self.assertTrue(session.running(), key)
                session.wait_for_screen("after-" + key, lambda s: screens.is_game(s.picture()),
                                        timeout=5)
            # Any other key ends it, as ever.
            session.key("space")
            session.wait_for_screen("menu", lambda s: screens.is_menu(s.picture()), timeout=20)
            # Esc shorter than a frame still quits.
            session.key("Escape", hold=0.02)
            self.assertEqual(session.wait_exit(timeout=20), 0)

    def test_a_key_over_a_caption_starts_that_screen_in_full(self):
        with Session("key-chooses", screen=(1024, 768), window_manager=True) as session:
            to_menu(session)
            session.move(*session.on_screen(*screens.CAPTION_POINTS[0]))
            time.sleep(0.2)
            session.key("a")
            session.wait_for_screen("game", lambda s: screens.is_game(s.picture()), timeout=20)
            # Still playing two seconds on: the key that chose is not the key that ends it.
            time.sleep(2)
            shot = session.wait_for_screen("still-playing",
                                           lambda s: screens.is_game(s.picture()), timeout=5)
            self.assertTrue(screens.is_game(shot.picture()))


def current_mode(session):
    """The screen's mode as xrandr reports it: "WIDTHxHEIGHT"."""
    query = subprocess.run(["xrandr", "--current"], env=session.env, stdout=subprocess.PIPE,
                           check=True).stdout.decode()
    return query.split("current ", 1)[1].split(",", 1)[0].replace(" ", "")


class ModeNeverSwitched(unittest.TestCase):
    @unittest.skipUnless(os.geteuid() == 0 and shutil.which("Xorg"), "Xorg needs root here")
    def test_the_screen_keeps_its_mode_while_playing_and_after_every_end(self):
        with Session("xorg-modes", screen=(1920, 1080), server="Xorg") as session:
            self.assertEqual(current_mode(session), "1920x1080")
            for end in ["Escape", "SIGTERM", "SIGHUP", "SIGKILL"]:
                with self.subTest(end=end):
                    to_game(session)
                    self.assertEqual(current_mode(session), "1920x1080")
                    if end == "Escape":
                        session.key("space")
                        session.wait_for_screen("menu", lambda s: screens.is_menu(s.picture()),
                                                timeout=20)
                        session.key("Escape", hold=0.3)
                    else:
                        session.game.send_signal(getattr(signal, end))
                    session.wait_exit(timeout=20)
                    self.assertEqual(current_mode(session), "1920x1080")


class X11:
    """Just enough of libX11 to grab as another program would."""

    GRAB_SUCCESS = 0

    def __init__(self, display):
        self.lib = ctypes.CDLL("libX11.so.6")
        self.lib.XOpenDisplay.restype = ctypes.c_void_p
        self.lib.XDefaultRootWindow.restype = ctypes.c_ulong
        self.lib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.lib.XGrabKeyboard.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                                           ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
        self.lib.XGrabPointer.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                                          ctypes.c_uint, ctypes.c_int, ctypes.c_int,
                                          ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong]
        self.lib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.display = self.lib.XOpenDisplay(display.encode())
        if not self.display:
            raise RuntimeError("cannot open display " + display)
        self.root = self.lib.XDefaultRootWindow(self.display)

    def can_grab(self):
        asynchronous, current_time = 1, 0
        keyboard = self.lib.XGrabKeyboard(self.display, self.root, 0, asynchronous, asynchronous,
                                          current_time)
        pointer = self.lib.XGrabPointer(self.display, self.root, 0, 0, asynchronous,
                                        asynchronous, 0, 0, current_time)
        return keyboard == self.GRAB_SUCCESS and pointer == self.GRAB_SUCCESS

    def close(self):
        self.lib.XCloseDisplay(self.display)


class MessageBoxes(unittest.TestCase):
    def test_a_box_is_on_top_holds_no_grab_and_closes_with_a_click_on_ok(self):
        for window_manager in (False, True):
            with self.subTest(window_manager=window_manager), \
                    Session("box-wm" if window_manager else "box", screen=(1024, 768),
                            window_manager=window_manager) as session, \
                    tempfile.TemporaryDirectory() as empty:
                session.start(folder=empty)
                self.assertEqual(session.message_box(close=False), 'Cannot load "uhuhuhu.mp2".')
                box = session.message_box_window()
                x, y, width, height = session.window_geometry(box)
                # Nothing covers it: what the screen shows there is the box, grey, not black.
                time.sleep(0.3)
                shot = session.screenshot("box")
                self.assertGreater(shot.count(x, y, x + width, y + height,
                                              lambda p: 30 < p[0] < 120 and abs(p[0] - p[2]) < 8),
                                   width * height // 2)
                # Another program can take keyboard and pointer: the game holds neither.
                client = X11(session.env["DISPLAY"])
                try:
                    self.assertTrue(client.can_grab())
                finally:
                    client.close()
                session.close_message_box(box, how="click")
                self.assertEqual(session.wait_exit(timeout=10), 1)

    def test_no_box_outlives_a_killed_game(self):
        with Session("box-killed") as session, tempfile.TemporaryDirectory() as empty:
            session.start(folder=empty)
            session.message_box(close=False)
            session.game.kill()
            session.game.wait()
            deadline = time.time() + 5
            while session.message_box_window() and time.time() < deadline:
                time.sleep(0.1)
            self.assertIsNone(session.message_box_window())


if __name__ == "__main__":
    unittest.main()
