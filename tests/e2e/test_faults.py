"""Damaged data files. Each file of the game, missing, empty, cut to half its length or
overwritten with noise of the same length, is named in a message box when the screen that
needs it starts, and the game then ends with status 1: never a crash, never a hang. The
palette picture is the one exception: without a usable one the game simply goes on.

Header damage keeps a file's length and sets one field that its loader trusts to an extreme
value; the game is then driven through the intro, the menu, a game and the credits, and either
names the file and ends with status 1, or plays on to a normal end."""

import os
import random
import signal
import unittest

import navigate
import screens
from navigate import datafile_object_at
from zodi_e2e import Session, lit_share, within

DAMAGES = ("missing", "empty", "half", "noise")

# The screen that first needs a file, and how the player gets there.
INTRO, MENU, GAME = "intro", "menu", "game"

# file, the screen that first loads it, the path that the message names
FILES = [
    ("gfx.dat", INTRO, "gfx.dat#starfield.tga"),
    ("uhuhuhu.mp2", INTRO, "uhuhuhu.mp2"),
    ("news.mp2", INTRO, "news.mp2"),
    ("menu.mp2", MENU, "menu.mp2"),
    ("menusel.mp2", MENU, "menusel.mp2"),
    ("zombie.fnt", MENU, "zombie.fnt"),
    ("60s.mp2", GAME, "60s.mp2"),
    ("bzzt.mp2", GAME, "bzzt.mp2"),
    ("noenergy.mp2", GAME, "noenergy.mp2"),
    ("10secs.mp2", GAME, "10secs.mp2"),
    ("qm_enemy.it", GAME, "qm_enemy.it"),
    ("ocr.fnt", GAME, "ocr.fnt"),
]

LIT = 0.02  # share of lit pixels above which the screen shows something
SCREEN_WAIT = 15  # seconds for the intro to appear
MESSAGE_WAIT = 12  # seconds for the message once the screen is being reached
EXIT_WAIT = 10  # seconds for the game to end once the message is closed


def damage(path, how):
    if how == "missing":
        os.remove(path)
        return
    with open(path, "rb") as f:
        data = f.read()
    if how == "empty":
        data = b""
    elif how == "half":
        data = data[: len(data) // 2]
    elif how == "noise":
        data = random.Random("zodi-faults " + os.path.basename(path)).randbytes(len(data))
    with open(path, "wb") as f:
        f.write(data)


def first_frame_at(data):
    """Where the first MPEG audio frame starts, after an ID3v2 tag if there is one."""
    if data[:3] != b"ID3":
        return 0
    size = 0
    for byte in data[6:10]:
        size = size << 7 | byte
    return 10 + size


def put(data, at, value, size, order="little"):
    data[at:at + size] = value.to_bytes(size, order)


def bit_rate_15(data):
    """The first frame's bit rate index at 15, the one no frame may have."""
    data[first_frame_at(data) + 2] |= 0xF0


# file: the header field set to an extreme value, and the path that the message names (None:
# the game plays on)
HEADER_DAMAGE = {
    "gfx.dat": (lambda d: put(d, datafile_object_at(d, "scene.tga") + 12, 0xFFFF, 2),
                "gfx.dat#scene.tga"),  # the game's scene picture 0xFFFF pixels wide
    "zombie.fnt": (lambda d: put(d, datafile_object_at(d, "font_main") + 2, 0x7FFF, 2, "big"),
                   "zombie.fnt"),  # 0x7FFF ranges
    "ocr.fnt": (lambda d: put(d, datafile_object_at(d, "font_hud") + 15, 0xFFFF, 2, "big"),
                "ocr.fnt"),  # the first glyph 0xFFFF pixels high
    "qm_enemy.it": (lambda d: put(d, 0x24, 0xFFFF, 2), "qm_enemy.it"),  # 0xFFFF samples
    "pal.bmp": (lambda d: put(d, 18, 0x7FFFFFFF, 4), None),  # 0x7FFFFFFF pixels wide
}
for _name in ("uhuhuhu.mp2", "news.mp2", "menu.mp2", "menusel.mp2", "60s.mp2", "bzzt.mp2",
              "noenergy.mp2", "10secs.mp2"):
    HEADER_DAMAGE[_name] = (bit_rate_15, _name)


def damage_header(path):
    with open(path, "rb") as f:
        data = bytearray(f.read())
    length = len(data)
    HEADER_DAMAGE[os.path.basename(path)][0](data)
    assert len(data) == length
    with open(path, "wb") as f:
        f.write(data)


def wait_for_message(session, timeout):
    """The text of a message box that the game names within the timeout (closing the box),
    else None."""
    if navigate.next_named(session, ("message",), timeout=timeout) != "message":
        return None
    return session.message_box()


def screen_or_message(session, screen, since, timeout=SCREEN_WAIT):
    """Waits until the game names the screen, or a message box, after its first `since` names;
    returns the box's text (closing it), else None (the screen, or the game's end)."""
    if navigate.next_named(session, (screen, "message"), since, timeout) == "message":
        return session.message_box()
    if session.running() and session.screens_named()[-1:] != [screen]:
        raise AssertionError("screen '%s' not named within %s s: the game named %s" % (
            screen, timeout, session.screens_named()))
    return None


def reach(session, stage):
    """Plays up to the screen and returns the text of the first message box, or None."""
    if stage == INTRO:
        return wait_for_message(session, MESSAGE_WAIT)
    text = screen_or_message(session, "intro", 0)
    if text is not None or not session.running():
        return text
    since = len(session.screens_named())
    session.key("space")
    if stage == MENU:
        return wait_for_message(session, MESSAGE_WAIT)
    text = screen_or_message(session, "menu", since)
    if text is not None or not session.running():
        return text
    session.click(*screens.CAPTION_POINTS[0], hold=0.2)
    return wait_for_message(session, MESSAGE_WAIT)


# The tour: each screen as the game names it, and what the player does there (a key, or a
# caption chosen by a key).
TOUR = [("intro", "space"), ("menu", 0), ("game", "a"), ("menu", 2), ("credits", "a"),
        ("menu", "Escape")]


def tour(session):
    """The intro, the menu, a game and the credits (each chosen, and ended, by a key), then
    Exit. Returns the text of the first message box (closed), or None when there was none."""
    since = 0
    for screen, then in TOUR:
        text = screen_or_message(session, screen, since)
        if text is not None or not session.running():
            return text
        if screen in ("game", "credits"):
            # A while on the screen: the sounds it starts have their turn.
            text = wait_for_message(session, 2)
            if text is not None or not session.running():
                return text
        since = len(session.screens_named())
        if isinstance(then, int):
            navigate.choose_by_key(session, then)
        else:
            session.key(then, hold=0.5 if then == "Escape" else 0.05)
    return None


def describe_no_message(session):
    """What the game did instead of showing a message."""
    if session.running():
        # Every screen draws the pointer or moves on its own: one that does neither is stuck.
        session.move(100, 400)
        before = session.screenshot()
        session.move(540, 400)
        live = within(lambda: session.screenshot().rgb != before.rgb, timeout=1) is not None
        session.screenshot("no-message")
        return "no message; the game still runs, %s (see %s)" % (
            "live: it went on with the damaged file" if live else "its screen stuck: a hang",
            session.shots)
    status = session.wait_exit(EXIT_WAIT)
    return "no message; the game ended with %s%s%s" % (
        describe_status(status), last_lines(session.stderr),
        last_lines(session.stdout, label="stdout"))


def describe_status(status):
    if status < 0:
        return "signal %s (a crash)" % signal.Signals(-status).name
    return "status %d" % status


def last_lines(text, count=5, label="stderr"):
    lines = text.strip().splitlines()[-count:]
    return "; %s: %s" % (label, " | ".join(lines)) if lines else ""


class DamagedFiles(unittest.TestCase):
    def assert_ends_with(self, session, expected):
        try:
            status = session.wait_exit(EXIT_WAIT)
        except AssertionError:
            self.fail("a hang: the game did not end within %s s" % EXIT_WAIT)
        self.assertGreaterEqual(status, 0, describe_status(status) + last_lines(session.stderr))
        self.assertEqual(status, expected, last_lines(session.stderr))

    def check_header(self, name):
        """Header damage: the file named and status 1, or a normal end when the game plays
        on."""
        asked_for = HEADER_DAMAGE[name][1]
        with self.subTest(damage="header"), Session("faults-%s-header" % name) as session:
            try:
                folder = session.data_copy()
                damage_header(os.path.join(folder, name))
                session.start(folder=folder)
                text = tour(session)
                if asked_for is None:
                    self.assertIsNone(text, "a message")
                    self.assert_ends_with(session, 0)
                    return
                if text is None:
                    self.fail(describe_no_message(session))
                self.assertEqual(text, 'Cannot load "%s".' % asked_for)
                self.assert_ends_with(session, 1)
            finally:
                remove_if_empty(session.shots)

    def check_file(self, name, stage, asked_for):
        self.check_header(name)
        for how in DAMAGES:
            with self.subTest(damage=how), Session("faults-%s-%s" % (name, how)) as session:
                try:
                    folder = session.data_copy()
                    damage(os.path.join(folder, name), how)
                    session.start(folder=folder)
                    text = reach(session, stage)
                    if text is None:
                        self.fail(describe_no_message(session))
                    self.assertEqual(text, 'Cannot load "%s".' % asked_for)
                    self.assert_ends_with(session, 1)
                finally:
                    remove_if_empty(session.shots)

    def test_the_intro_checks_its_files_in_order_before_its_first_frame(self):
        # The intro loads its two sounds before its pictures, all before its first frame: with
        # several files gone the first of them is named, and a key pressed at once (which would
        # end the intro before its first frame) does not skip the check.
        cases = [
            ("news.mp2 and gfx.dat", ("news.mp2", "gfx.dat"), False),
            ("news.mp2, with a key at once", ("news.mp2",), True),
        ]
        for what, names, key_at_once in cases:
            with self.subTest(what), Session("faults-order-%d" % len(names)) as session:
                try:
                    folder = session.data_copy(leave_out=names)
                    session.start(folder=folder)
                    if key_at_once:
                        for _ in range(5):
                            session.xdotool("key", "space")
                    text = wait_for_message(session, MESSAGE_WAIT)
                    if text is None:
                        self.fail(describe_no_message(session))
                    self.assertEqual(text, 'Cannot load "news.mp2".')
                    self.assert_ends_with(session, 1)
                finally:
                    remove_if_empty(session.shots)

    def test_pal_bmp(self):
        # The palette matters to no mode that the game runs in: no message, and the game goes
        # on through the intro and the menu to a normal end.
        for how in DAMAGES:
            with self.subTest(damage=how), Session("faults-pal.bmp-%s" % how) as session:
                folder = session.data_copy()
                damage(os.path.join(folder, "pal.bmp"), how)
                session.start(folder=folder)
                text = screen_or_message(session, "intro", 0)
                self.assertIsNone(text, "a message at start-up")
                self.assertGreater(lit_share(session.screenshot("intro")), LIT)
                # Esc skips the intro, then ends the menu with Exit.
                session.key("Escape", hold=0.1)
                text = screen_or_message(session, "menu", 1)
                self.assertIsNone(text, "a message during the intro")
                session.key("Escape", hold=0.5)
                self.assertIsNone(wait_for_message(session, EXIT_WAIT), "a message in the menu")
                self.assert_ends_with(session, 0)
        self.check_header("pal.bmp")


def remove_if_empty(folder):
    try:
        os.rmdir(folder)
    except OSError:
        pass


def _file_test(name, stage, asked_for):
    def test(self):
        self.check_file(name, stage, asked_for)

    test.__name__ = "test_" + name.replace(".", "_")
    test.__doc__ = "%s, damaged, is named when the %s starts" % (name, stage)
    return test


for _name, _stage, _asked_for in FILES:
    _test = _file_test(_name, _stage, _asked_for)
    setattr(DamagedFiles, _test.__name__, _test)


if __name__ == "__main__":
    unittest.main()
