"""The picture comes back at once when another window over the game goes away while the game
waits with no new frame to send: the final score, the credits' last frame while the tune fades,
the menu at rest. Without a compositor the X server keeps no copy of what a window covered:
what shows there afterwards is what the game sends again, or a ghost of the other window."""

import ctypes
import os
import subprocess
import time
import unittest

import navigate
import player
import screens
from zodi_e2e import Session, poll, within

# The other window: a solid colour that none of the game's screens shows, over the middle.
OTHER_X, OTHER_Y, OTHER_WIDTH, OTHER_HEIGHT = 170, 140, 300, 200
OTHER_RGB = (255, 0, 255)
COVERED_SECONDS = 0.3
# From the other window's end: time enough for the game to send its picture again.
REPAINT_SECONDS = 0.25
# Per channel: the menu's background flickers between grey levels 32 and 37 on its own. The
# game's picture otherwise comes back exactly as it was.
TOLERANCE = 8


class XSizeHints(ctypes.Structure):
    _fields_ = [("flags", ctypes.c_long)] + [
        (name, ctypes.c_int) for name in
        ["x", "y", "width", "height", "min_width", "min_height", "max_width", "max_height",
         "width_inc", "height_inc", "min_aspect_x", "min_aspect_y", "max_aspect_x",
         "max_aspect_y", "base_width", "base_height", "win_gravity"]]


US_POSITION, US_SIZE = 1, 2


class OtherWindow:
    """A plain window of one colour from another X client, managed by the window manager as any
    program's is. The server paints its background: it needs no drawing, so it shows the
    moment it is mapped and goes the moment it is destroyed."""

    def __init__(self, display):
        lib = self.lib = ctypes.CDLL("libX11.so.6")
        lib.XOpenDisplay.restype = ctypes.c_void_p
        lib.XDefaultRootWindow.restype = ctypes.c_ulong
        lib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        lib.XCreateSimpleWindow.restype = ctypes.c_ulong
        lib.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                                            ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                                            ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong]
        lib.XSetWMNormalHints.argtypes = [ctypes.c_void_p, ctypes.c_ulong,
                                          ctypes.POINTER(XSizeHints)]
        lib.XStoreName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_char_p]
        for name in ["XMapRaised", "XDestroyWindow"]:
            getattr(lib, name).argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        lib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        lib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.display = lib.XOpenDisplay(display.encode())
        if not self.display:
            raise RuntimeError("cannot open display " + display)
        red, green, blue = OTHER_RGB
        self.window = lib.XCreateSimpleWindow(
            self.display, lib.XDefaultRootWindow(self.display), OTHER_X, OTHER_Y, OTHER_WIDTH,
            OTHER_HEIGHT, 0, 0, red << 16 | green << 8 | blue)
        # Where the user put it: the window manager leaves it there, over the middle.
        hints = XSizeHints(flags=US_POSITION | US_SIZE, x=OTHER_X, y=OTHER_Y, width=OTHER_WIDTH,
                           height=OTHER_HEIGHT)
        lib.XSetWMNormalHints(self.display, self.window, ctypes.byref(hints))
        lib.XStoreName(self.display, self.window, b"other")
        lib.XSync(self.display, 0)

    def show(self):
        self.lib.XMapRaised(self.display, self.window)
        self.lib.XSync(self.display, 0)

    def close(self):
        if self.display:
            self.lib.XDestroyWindow(self.display, self.window)
            self.lib.XSync(self.display, 0)
            self.lib.XCloseDisplay(self.display)
            self.display = None


def pixels(shot):
    rgb = shot.rgb
    return zip(rgb[0::3], rgb[1::3], rgb[2::3])


def other_pixels(shot):
    """Pixels of the other window's colour on the whole screen (quick enough to wait on)."""
    return sum(1 for p in pixels(shot) if p == OTHER_RGB)


def changed_pixels(shot, reference):
    """Pixels of the screen more than the tolerance away from the reference in any channel."""
    return sum(1 for p, q in zip(pixels(shot), pixels(reference))
               if abs(p[0] - q[0]) > TOLERANCE or abs(p[1] - q[1]) > TOLERANCE or
               abs(p[2] - q[2]) > TOLERANCE)


def keep(session, label, shot):
    """Saves a quick screenshot with the session's others, once the hurry is over."""
    session.shot_number += 1
    path = os.path.join(session.shots, "%02d-%s.png" % (session.shot_number, label))
    subprocess.run(["convert", "-size", "%dx%d" % (shot.width, shot.height), "-depth", "8",
                    "rgb:-", path], input=shot.rgb, check=True)


def settled(session, predicate, timeout=1, still_for=0.1):
    """A screenshot that satisfies the predicate once the screen has stayed the same for a
    while: the game has stopped sending frames (it sends one every 10 ms while it runs). The
    waits at stake last a second or two, so the screenshots are quick ones."""
    first = [None, 0.0]  # the screenshot the screen has stayed the same as, and since when

    def look():
        now = time.time()
        shot = session.whole_screen()
        if first[0] is None or shot.rgb != first[0].rgb:
            first[:] = [shot, now]
            return None
        return shot if now - first[1] >= still_for and predicate(shot) else None
    return poll(look, "the screen settled", timeout, interval=0)


def cover_and_uncover(session, reference):
    """Maps the other window over the game, destroys it again and looks until the reference
    is back, for REPAINT_SECONDS at most. Returns the screenshot with the other window up, the
    last one after it went, and one more taken after that, to show what the game was doing by
    then."""
    other = OtherWindow(session.env["DISPLAY"])
    try:
        other.show()
        def covering():
            shot = session.whole_screen()
            return shot if other_pixels(shot) else None
        covered = within(covering, 2, interval=0) or session.whole_screen()
        # Input pacing: the other window stays up a moment, as one that a player opens and
        # closes.
        time.sleep(COVERED_SECONDS)
        other.close()
        last = [None]

        def back():
            last[0] = session.whole_screen()
            return other_pixels(last[0]) == 0 and changed_pixels(last[0], reference) == 0
        within(back, REPAINT_SECONDS, interval=0)
        after = last[0]
        later = session.whole_screen()
    finally:
        other.close()
    return covered, after, later


class Repaint(unittest.TestCase):
    def check_put_back(self, session, shots, still_waiting):
        """Checks the screenshots of cover_and_uncover against the reference; still_waiting
        tells the screen of the wait from what follows it, by what lies outside the other
        window."""
        reference, covered, after, later = shots
        for label, shot in zip(["reference", "covered", "uncovered", "later"], shots):
            keep(session, label, shot)
        # The look came while the game still waited: the shot after it shows the same screen.
        self.assertTrue(still_waiting(later), "the wait was over before the look")
        # The other window really lay over the game, and the game shows none of its colour.
        self.assertEqual(other_pixels(reference), 0)
        self.assertGreater(other_pixels(covered), OTHER_WIDTH * OTHER_HEIGHT * 9 // 10,
                           "the other window never showed")
        # Gone without a trace: none of its colour, and the game's own picture where it was.
        self.assertEqual(other_pixels(after), 0, "a ghost of the other window")
        self.assertEqual(changed_pixels(after, reference), 0, "pixels not put back")

    def test_the_final_score_is_put_back_while_it_stays(self):
        with Session("repaint-final-score", window_manager=True) as session:
            navigate.to_game(session)
            navigate.wait_for_countdown(session, 1)
            session.xdotool("key", "space")
            # The final score stays 2.8 s over the last frame, with no frame after it.
            reference = settled(session, player.final_score)
            # Then the menu: the title over the last frame tells them apart (not the status
            # line, which a passing UFO may hide).
            self.check_put_back(session, (reference,) + cover_and_uncover(session, reference),
                                player.final_score)

    def test_the_last_credits_frame_is_put_back_while_the_tune_fades(self):
        with Session("repaint-credits", window_manager=True) as session:
            shot = navigate.to_credits(session)
            # The roll under way: its text has moved up.
            first = min(screens.credits_text_rows(shot))
            session.wait_for_screen(
                "credits-rolling", lambda s: min(screens.credits_text_rows(s) or [480]) < first,
                timeout=5)
            # A tap is enough: the roll takes the key from the buffer. Its last frame then
            # stays 1.3 s while the tune fades.
            session.xdotool("key", "space")
            reference = settled(session, lambda s: len(screens.credits_text_rows(s)) > 10)
            # Then the menu, with its green title above the other window.
            self.check_put_back(session, (reference,) + cover_and_uncover(session, reference),
                                lambda s: not screens.has_menu_title(s))

    def test_the_menu_at_rest_is_put_back(self):
        with Session("repaint-menu", window_manager=True) as session:
            # The pointer rests outside the captions: from here on only the background's
            # flicker changes the picture, and between its changes the menu sends nothing.
            navigate.to_menu(session)
            reference = settled(session, screens.is_menu, timeout=5)
            self.assertTrue(screens.is_menu(reference))
            self.check_put_back(session, (reference,) + cover_and_uncover(session, reference),
                                screens.has_menu_title)


if __name__ == "__main__":
    unittest.main()
