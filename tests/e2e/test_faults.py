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
import subprocess
import time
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

PLAY_CAPTION = (320, 175)  # "Zodi Vod Odido"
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


def message_now(session, timeout):
    """The text of a message box that shows up within the timeout (closing it), else None."""
    try:
        return session.message_box(timeout)
    except AssertionError:
        return None


def wait_for_message(session, timeout, nudge=None):
    """Waits for a message box; between looks, calls nudge (the player's next try)."""
    deadline = time.time() + timeout
    while True:
        text = message_now(session, 0.5)
        if text is not None or not session.running() or time.time() >= deadline:
            return text
        if nudge:
            nudge()


def wait_for_intro(session):
    """Waits until the intro draws; returns the text of a message box seen before it, if any.
    Once something is drawn, start-up has installed the keyboard and a key skips the intro."""
    deadline = time.time() + SCREEN_WAIT
    while session.running():
        text = message_now(session, 0.2)
        if text is not None:
            return text
        if lit_share(session.screenshot()) > LIT:
            return None
        if time.time() >= deadline:
            session.screenshot("no-intro")
            raise AssertionError("the intro was not seen within %s s (see %s)" %
                                 (SCREEN_WAIT, session.shots))
    return None


def choose_play(session):
    session.move(*PLAY_CAPTION)
    session.hold(0.2)


def reach(session, stage):
    """Plays up to the screen and returns the text of the first message box, or None."""
    if stage == INTRO:
        return wait_for_message(session, MESSAGE_WAIT)
    session.move(*PLAY_CAPTION)
    text = wait_for_intro(session)
    if text is not None or not session.running():
        return text
    session.key("space")
    if stage == MENU:
        return wait_for_message(session, MESSAGE_WAIT)
    return wait_for_message(session, MESSAGE_WAIT, nudge=lambda: choose_play(session))


def until_screen(session, label, predicate, timeout=30):
    """Waits for a screen, looking for a message box between looks; returns the text of the
    message box (closing it), or None once the screen is seen or the game has ended."""
    deadline = time.time() + timeout
    while time.time() < deadline:
        # The look for a box takes its 0.1 s between two looks at the screen.
        text = message_now(session, 0.1)
        if text is not None or not session.running():
            return text
        if predicate(session.screenshot()):
            return None
    session.screenshot("no-" + label)
    raise AssertionError("screen '%s' not seen within %s s (see %s)" % (label, timeout,
                                                                      session.shots))


def tour(session):
    """The intro, the menu, a game and the credits (each chosen, and ended, by a key), then
    Exit. Returns the text of the first message box (closed), or None when there was none."""
    text = wait_for_intro(session)
    if text is not None or not session.running():
        return text
    session.key("space")
    for caption, label in ((0, "game"), (2, "credits")):
        text = until_screen(session, "menu", screens.has_menu_title)
        if text is not None or not session.running():
            return text
        navigate.choose_by_key(session, caption)
        text = until_screen(session, label, lambda s: not screens.has_menu_title(s))
        if text is not None or not session.running():
            return text
        # A while on the screen: what it loads later, and the sounds it starts, have their turn.
        text = wait_for_message(session, 2)
        if text is not None or not session.running():
            return text
        session.key("a", hold=0.05)
    text = until_screen(session, "menu", screens.has_menu_title)
    if text is not None or not session.running():
        return text
    session.key("Escape", hold=0.5)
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
                text = wait_for_intro(session)
                self.assertIsNone(text, "a message at start-up")
                self.assertTrue(session.running(), "the game ended before its intro")
                self.assertGreater(lit_share(session.screenshot("intro")), LIT)
                # Esc skips the intro, then ends the menu with Exit.
                deadline = time.time() + SCREEN_WAIT + MESSAGE_WAIT
                while session.running() and time.time() < deadline:
                    text = message_now(session, 0.1)
                    self.assertIsNone(text, "a message during the intro or the menu")
                    session.key("Escape", hold=0.5)
                    try:
                        session.game.wait(timeout=1)
                    except subprocess.TimeoutExpired:
                        pass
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
