"""The game on a desktop: full screen on large screens, under a window manager, closed as a
player closes windows, keys that belong to the desktop, and message boxes that a player can
reach and close."""

import ctypes
import os
import select
import shutil
import signal
import subprocess
import tempfile
import threading
import time
import unittest

import navigate
import player
import screens
import zodi_e2e
from navigate import (PROMPT_SECONDS, QUIET_AUDIO, error_lines, game_window, to_credits, to_game,
                      to_intro, to_menu)
from zodi_e2e import Session, picture_box, poll


def exits_within(session, seconds, started):
    status = session.wait_exit(timeout=10)
    return status, time.time() - started


class FullScreen(unittest.TestCase):
    def test_the_picture_fills_the_screen_at_four_by_three_and_captions_answer_there(self):
        for width, height in [(1024, 768), (1920, 1080), (3840, 2160)]:
            with self.subTest(screen="%dx%d" % (width, height)), \
                    Session("fullscreen-%dx%d" % (width, height), screen=(width, height)) as session:
                to_menu(session)
                shot = session.whole_screen("menu-whole")
                # Black on either side of the picture, nothing but black, and the menu reaches
                # both sides of its box.
                navigate.check_fills_screen(self, shot, width, height)
                # The caption drawn at "Credits" is chosen where it is shown.
                navigate.choose_credits(session)
                session.key("space")
                session.wait_for_screen("menu-again", screens.is_menu, timeout=20)
                session.key("Escape", hold=0.3)
                self.assertEqual(session.wait_exit(timeout=20), 0)


class UnderAWindowManager(unittest.TestCase):
    def test_close_requests_end_the_game_promptly_from_every_screen(self):
        cases = [
            ("intro", to_intro, "wmctrl"),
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
                reach(session, **QUIET_AUDIO)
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
                self.assertEqual(error_lines(session), [])
                print("%s on the %s: ended in %.3f s" % (how, label, seconds))

    def test_the_desktops_keys_leave_a_round_running(self):
        with Session("desktop-keys", screen=(1024, 768), window_manager=True) as session:
            to_game(session)
            for key in ["Print", "XF86AudioRaiseVolume", "alt+Tab", "shift", "ctrl"]:
                session.xdotool("key", key)
                # The round goes on past the key: its countdown moves, no final score comes.
                navigate.wait_for_countdown(session, 1, "after-" + key)
                self.assertTrue(session.running(), key)
                self.assertFalse(player.final_score(session.screenshot()), key)
            # Any other key ends it, as ever.
            session.key("space")
            session.wait_for_screen("menu", screens.is_menu, timeout=20)
            # Esc shorter than a frame still quits.
            session.key("Escape", hold=0.02)
            self.assertEqual(session.wait_exit(timeout=20), 0)

    def test_a_key_over_a_caption_starts_that_screen_in_full(self):
        with Session("key-chooses", screen=(1024, 768), window_manager=True) as session:
            to_menu(session)
            navigate.choose_by_key(session, 0, hold=0.12)
            session.wait_for_screen("game", screens.is_game, timeout=20)
            # Still playing two seconds on: the key that chose is not the key that ends it.
            shot = navigate.wait_for_countdown(session, 2, "still-playing")
            self.assertTrue(screens.is_game(shot))
            self.assertFalse(player.final_score(shot))


class NothingLost(unittest.TestCase):
    def test_a_press_and_release_sent_together_choose_a_caption_and_fire_the_beam(self):
        with Session("quick-clicks", window_manager=True) as session:
            to_menu(session, **QUIET_AUDIO)
            session.move(*screens.CAPTION_POINTS[0])
            session.wait_for_screen("pointed", lambda s: screens.highlighted_caption(s) == 0,
                                    timeout=5)
            since = len(session.screens_named())
            session.tap()
            shot = navigate.wait_for_named(session, "game", since=since, timeout=10)
            # One firing frame at a UFO hits it: the score moves.
            first_score = player.score_digits(shot)
            gamer = player.Player(session, quick_clicks=True)

            def hit():
                if session.screens_named()[-1:] != ["game"]:
                    raise AssertionError("the game ended: %s" % session.screens_named())
                shot = gamer.play_for(2, label="quick")
                return shot if player.score_digits(shot) != first_score else None
            poll(hit, "a hit", 30, details=lambda: "%d quick clicks" % gamer.bursts)
            self.assertEqual(error_lines(session), [])

    def test_a_click_that_comes_with_its_move_chooses_the_caption_it_lands_on(self):
        # As a pen, a remote desktop or scripted input sends it: the move, the press and the
        # release in one go, on a bare X server (no window manager to slow it down).
        with Session("click-with-move", screen=(1024, 768)) as session:
            to_menu(session, **QUIET_AUDIO)
            session.wait_for_screen("none-lit", lambda s: screens.highlighted_caption(s) is None,
                                    timeout=5)
            x, y = session.on_screen(*screens.CAPTION_POINTS[2])
            session.xdotool("mousemove", x, y, "click", 1)
            navigate.wait_for_named(session, "credits", timeout=10)
            self.assertEqual(error_lines(session), [])

    def test_after_switching_away_the_first_click_on_the_game_counts(self):
        with Session("focus-click", window_manager=True) as session:
            to_menu(session, **QUIET_AUDIO)
            window = game_window(session)
            other = subprocess.Popen(["xmessage", "-geometry", "+0+420", "elsewhere"],
                                     env=session.env, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
            try:
                found = poll(lambda: subprocess.run(
                    ["xdotool", "search", "--onlyvisible", "--class", "xmessage"],
                    env=session.env, stdout=subprocess.PIPE).stdout.split(),
                    "the other window", timeout=10)
                session.xdotool("windowactivate", "--sync", found[0].decode())
                focused = subprocess.run(["xdotool", "getwindowfocus"], env=session.env,
                                         stdout=subprocess.PIPE).stdout.decode().strip()
                self.assertNotEqual(focused, window)
                session.click(*screens.CAPTION_POINTS[0], hold=0.1)
                session.wait_for_screen("game", screens.is_game, timeout=5)
            finally:
                other.kill()
                other.wait()
            self.assertEqual(error_lines(session), [])


class HeldFromTheScreenBefore(unittest.TestCase):
    """A key or button that the player holds through the end of a screen chooses nothing in the
    menu: only a press made in the menu does."""

    def stays_in_menu(self, session, seconds=1.5):
        """The game still runs, in the menu, for that long."""
        ended = zodi_e2e.within(lambda: session.game.poll() is not None, seconds)
        self.assertIsNone(ended, "in the menu: %s" % (ended and session.ended()))
        self.assertTrue(screens.is_menu(session.screenshot("still-menu")))

    def test_space_held_from_the_intro_over_exit_leaves_the_game_in_the_menu(self):
        with Session("held-space", screen=(1024, 768)) as session:
            to_intro(session, **QUIET_AUDIO)
            session.move(*screens.CAPTION_POINTS[3])
            session.xdotool("keydown", "space")
            try:
                session.wait_for_screen("menu", screens.is_menu, timeout=20)
                # Long past the keyboard's repeat delay: its repeats reach the menu.
                self.stays_in_menu(session, 2.0)
            finally:
                session.xdotool("keyup", "space")
            self.stays_in_menu(session, 0.5)
            # A key pressed in the menu still chooses the caption under the pointer.
            session.key("space")
            self.assertEqual(session.wait_exit(timeout=5), 0)

    def test_a_button_held_from_the_final_score_into_the_menu_chooses_nothing(self):
        with Session("held-button", screen=(1024, 768)) as session:
            to_game(session, **QUIET_AUDIO)
            session.move(*screens.CAPTION_POINTS[3])
            session.press()
            try:
                session.key("space")
                session.wait_for_screen("final-score", player.final_score, timeout=10)
                session.wait_for_screen("menu", screens.is_menu, timeout=20)
            finally:
                session.release()
            self.stays_in_menu(session)
            # A click made in the menu still chooses.
            navigate.choose_credits(session)
            self.assertEqual(error_lines(session), [])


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
                        session.wait_for_screen("menu", screens.is_menu, timeout=20)
                        session.key("Escape", hold=0.3)
                    else:
                        session.game.send_signal(getattr(signal, end))
                    session.wait_exit(timeout=20)
                    self.assertEqual(current_mode(session), "1920x1080")


class ScreenChanges(unittest.TestCase):
    @unittest.skipUnless(os.geteuid() == 0 and shutil.which("Xorg"), "Xorg needs root here")
    def test_the_picture_follows_a_new_resolution_mid_game_whole_and_at_four_by_three(self):
        # With a window manager, it fits the full-screen window to the screen; without one, the
        # game does.
        for managed in (True, False):
            with self.subTest(window_manager=managed):
                self.follow_new_resolutions(managed)

    def follow_new_resolutions(self, managed):
        with Session("xorg-resolution-" + ("managed" if managed else "unmanaged"),
                     screen=(1920, 1080), server="Xorg", window_manager=managed) as session:
            to_game(session, **QUIET_AUDIO)
            window = game_window(session)
            for width, height in [(1280, 1024), (1920, 1080)]:
                with self.subTest(mode="%dx%d" % (width, height)):
                    subprocess.run(["xrandr", "--output", "DUMMY0", "--mode",
                                    "%dx%d" % (width, height)], env=session.env, check=True)
                    session.screen_size = (width, height)
                    navigate.wait_for_geometry(session, window, (0, 0, width, height))
                    # The round goes on, its picture in the largest 4:3 box, black around it.
                    box = picture_box(width, height)
                    session.wait_for_whole_screen(
                        "game-%dx%d" % (width, height),
                        lambda s: screens.is_game(s.picture(box)) and
                        navigate.black_outside(s, box), timeout=5)
            session.key("space")
            session.wait_for_screen("menu", screens.is_menu, timeout=20)
            session.key("Escape", hold=0.3)
            self.assertEqual(session.wait_exit(timeout=20), 0)
            self.assertEqual(error_lines(session), [])

    @unittest.skipUnless(os.geteuid() == 0 and shutil.which("Xorg"), "Xorg needs root here")
    def test_the_picture_follows_its_window_to_a_monitor_of_another_size(self):
        # One wide screen shown as two monitors side by side: 1920x1080, and 1280x1024 right of
        # it; the window manager fits a full-screen window to the monitor it is on.
        with Session("xorg-monitors", screen=(1920, 1080), server="Xorg",
                     window_manager=True) as session:
            to_game(session, **QUIET_AUDIO)
            window = game_window(session)
            for command in [
                    ["--newmode", "3200x1080", "291.75", "3200", "3432", "3776", "4352", "1080",
                     "1083", "1093", "1120", "-hsync", "+vsync"],
                    ["--addmode", "DUMMY0", "3200x1080"],
                    ["--output", "DUMMY0", "--mode", "3200x1080"],
                    ["--setmonitor", "left", "1920/508x1080/286+0+0", "DUMMY0"],
                    ["--setmonitor", "right", "1280/338x1024/270+1920+0", "none"]]:
                subprocess.run(["xrandr"] + command, env=session.env, check=True,
                               stdout=subprocess.DEVNULL)
            session.screen_size = (3200, 1080)
            session.xdotool("windowmove", window, "2000", "0")
            right = (1920, 0, 1280, 1024)
            navigate.wait_for_geometry(session, window, right)
            # The picture in the 4:3 box of the right-hand monitor, black above and below it.
            session.picture_window = right
            box = session.picture_area()
            above_and_below = [(1920, 0, 3200, 32), (1920, 992, 3200, 1024)]
            session.wait_for_whole_screen(
                "game-on-the-right", lambda s: screens.is_game(s.picture(box)) and
                all(s.count(*b, lambda p: max(p) > 8) == 0 for b in above_and_below), timeout=5)
            navigate.leave_for_menu(session)
            # The pointer maps into the moved picture: a caption is chosen where it shows.
            navigate.choose(session, 2, "credits", hold=0.1)
            navigate.leave_for_menu(session, "menu-again")
            session.key("Escape", hold=0.3)
            self.assertEqual(session.wait_exit(timeout=20), 0)
            self.assertEqual(error_lines(session), [])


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


class DroppingWindowManager(X11):
    """A window manager that has taken the screen and drops the first map request it gets, as
    one still starting may; it maps the window on the next (or with maps=False never maps
    anything, as a broken one). Runs in a thread of its own."""

    SUBSTRUCTURE_REDIRECT = 1 << 20
    MAP_REQUEST = 20

    def __init__(self, display, maps=True):
        super().__init__(display)
        self.maps = maps
        self.lib.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        self.lib.XPending.argtypes = [ctypes.c_void_p]
        self.lib.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        self.lib.XMapWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.lib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.lib.XConnectionNumber.argtypes = [ctypes.c_void_p]
        self.lib.XSelectInput(self.display, self.root, self.SUBSTRUCTURE_REDIRECT)
        self.lib.XSync(self.display, 0)
        self.requests = 0
        self.stopping = False
        self.thread = threading.Thread(target=self.run)
        self.thread.start()

    def run(self):
        event = (ctypes.c_long * 24)()  # an XEvent
        connection = self.lib.XConnectionNumber(self.display)
        while not self.stopping:
            if not self.lib.XPending(self.display):
                # Until the server sends something, or a while to look at self.stopping again.
                select.select([connection], [], [], 0.1)
                continue
            self.lib.XNextEvent(self.display, event)
            if event[0] & 0xFFFFFFFF == self.MAP_REQUEST:
                self.requests += 1
                if self.maps and self.requests > 1:
                    # XMapRequestEvent: type, serial, send_event, display, parent, window.
                    self.lib.XMapWindow(self.display, event[5])
                    self.lib.XSync(self.display, 0)

    def close(self):
        self.stopping = True
        self.thread.join()
        super().close()


class MapRequests(unittest.TestCase):
    def test_a_map_request_that_the_window_manager_drops_is_sent_again(self):
        with Session("dropped-map", screen=(1024, 768)) as session:
            manager = DroppingWindowManager(session.env["DISPLAY"])
            try:
                to_menu(session, **QUIET_AUDIO)
                self.assertGreaterEqual(manager.requests, 2)
                session.key("Escape", hold=0.3)
                self.assertEqual(session.wait_exit(timeout=20), 0)
                self.assertEqual(error_lines(session), [])
            finally:
                manager.close()

    def test_a_desktop_that_maps_no_window_gets_the_fallbacks_messages_and_the_end(self):
        # No window can be shown, so no box either: each fallback is tried in turn, its message
        # is the line on the terminal, and the last one ends the game as no display mode does.
        with Session("never-mapped", screen=(1024, 768)) as session:
            manager = DroppingWindowManager(session.env["DISPLAY"], maps=False)
            try:
                session.start(**QUIET_AUDIO)
                self.assertEqual(session.wait_exit(timeout=25), 0)
                self.assertEqual(error_lines(session), [
                    "Can't set a hicolor or true color display mode. Using windowed mode instead.",
                    "I'm really sorry. It seems like there's no DirectX installed. I'll do my very "
                    "best to run anyway. You might want to download DirectX from "
                    "https://www.microsoft.com/download/",
                    "That's absolutly my fault. For some reason I can't set a graphics mode.",
                ])
                self.assertGreaterEqual(manager.requests, 5)
            finally:
                manager.close()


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
                session.wait_for_whole_screen(
                    "box", lambda s: s.count(x, y, x + width, y + height,
                                             lambda p: 30 < p[0] < 120 and abs(p[0] - p[2]) < 8)
                    > width * height // 2, timeout=5)
                # Another program can take keyboard and pointer: the game holds neither.
                client = X11(session.env["DISPLAY"])
                try:
                    self.assertTrue(client.can_grab())
                finally:
                    client.close()
                session.close_message_box(box, how="click")
                self.assertEqual(session.wait_exit(timeout=10), 1)

    def test_a_close_signal_with_a_box_up_ends_the_game_with_the_messages_status(self):
        cases = [
            ("missing-file", "SIGTERM", {}, 'Cannot load "uhuhuhu.mp2".'),
            ("no-sound", "SIGHUP", {"audio_driver": "alsa"}, "Error initializing output device."),
        ]
        for label, how, start, message in cases:
            with self.subTest(label), \
                    Session("box-" + label, screen=(1024, 768), window_manager=True) as session, \
                    tempfile.TemporaryDirectory() as empty:
                if label == "missing-file":
                    start = dict(start, folder=empty, **QUIET_AUDIO)
                session.start(**start)
                self.assertEqual(session.message_box(close=False), message)
                started = time.time()
                session.game.send_signal(getattr(signal, how))
                status, seconds = exits_within(session, PROMPT_SECONDS, started)
                self.assertEqual(status, 1)
                self.assertLess(seconds, PROMPT_SECONDS)
                self.assertIsNone(session.message_box_window())
                self.assertEqual(error_lines(session), [message])
                print("%s with the box of %s up: ended in %.3f s" % (how, label, seconds))

    def test_no_box_outlives_a_killed_game(self):
        with Session("box-killed") as session, tempfile.TemporaryDirectory() as empty:
            session.start(folder=empty)
            session.message_box(close=False)
            session.game.kill()
            session.game.wait()
            poll(lambda: session.message_box_window() is None, "no box left", timeout=5)


if __name__ == "__main__":
    unittest.main()
