"""The pixel checks of screens.py (and player.final_score) proven against the screen that the
game names.

A tour plays the real game through every screen a player meets: the intro left to run into the
news and on into the menu, each caption of the menu pointed at, a whole game played with hits,
the final score, the credits, "Watch Intro", and Esc. All the while a recorder takes
screenshots, and labels each with the screen that the game had named at its moment: the screen
log is read just before and just after the screenshot, and only frames where both reads name the
same screen are kept. The game names a screen once the screen's first frame is on the window, so
a screenshot begun after the name's line shows that screen: the recorder takes one at once after
each change to test exactly that. Every check then reads every labelled frame, and a frame it
misreads fails it.

The labelled screenshots stay in the session's shots folder, named frame-NNNN-SCREEN.png
("-first" for the one begun at once after the name appeared), with labels.txt listing each with
its moments, its truths and what each check read on it."""

import ctypes
import os
import queue
import struct
import threading
import time
import unittest
import zlib

import player
import screens
from zodi_e2e import Image, Session, poll

# The recorder's pace: a screenshot this often, and one at once after each change of screen,
# which it looks for this often.
FRAME_INTERVAL = 0.1
LOG_INTERVAL = 0.005
# The menu's highlight follows the pointer within a few frames; a frame is taken to show the
# caption pointed at (or none) once the pointer has rested there this long.
POINTER_SETTLED = 0.5
GAME_SECONDS = 60
# The last bursts come this long before the game's end: a button held as it ends would be
# held into the final score.
LAST_BURST_BEFORE_END = 2.0

SCREEN_NAMES = ("intro", "news", "menu", "game", "final-score", "credits", "message")
TOUR = ["intro", "news", "menu", "game", "final-score", "menu", "credits", "menu", "intro", "menu",
        "exit 0"]
# A truth that a frame does not have: the check is not asked about it.
UNKNOWN = object()

# Each check, and its truth on a frame: what it claims to tell.
CHECKS = {
    # The menu, whatever is lit, while it is the screen (its last frame stays on while the
    # chosen screen loads, still named the menu).
    "is_menu": (screens.is_menu, lambda f: f.screen == "menu"),
    # The same, by the title alone: where the captions may be missing (damaged fonts).
    "has_menu_title": (screens.has_menu_title, lambda f: f.screen == "menu"),
    # The caption under the pointer once it has rested there, none with the pointer outside
    # them, none off the menu; frames of the menu with the pointer in passing are not asked.
    "highlighted_caption": (screens.highlighted_caption,
                            lambda f: UNKNOWN if f.caption is False else f.caption),
    # The console: on the game and on the final score over its last frame.
    "has_console": (screens.has_console, lambda f: f.screen in ("game", "final-score")),
    "is_game": (screens.is_game, lambda f: f.screen == "game"),
    "player.final_score": (player.final_score, lambda f: f.screen == "final-score"),
}


class XScreen:
    """Screenshots of an X screen taken in this process (libX11 through ctypes): one begins the
    moment it is asked for, where an ImageMagick process takes tens of milliseconds to start."""

    class XImage(ctypes.Structure):
        _fields_ = [(name, ctypes.c_int) for name in (
            "width", "height", "xoffset", "format")] + [("data", ctypes.c_void_p)] + [
            (name, ctypes.c_int) for name in (
                "byte_order", "bitmap_unit", "bitmap_bit_order", "bitmap_pad", "depth",
                "bytes_per_line", "bits_per_pixel")] + [
            (name, ctypes.c_ulong) for name in ("red_mask", "green_mask", "blue_mask")]

    Z_PIXMAP = 2
    ALL_PLANES = (1 << 8 * ctypes.sizeof(ctypes.c_ulong)) - 1
    # 32 bits a pixel, least significant byte first: blue, green, red, unused.
    LAYOUT = (32, 0, 0xff0000, 0xff00, 0xff)

    def __init__(self, display, size):
        self.width, self.height = size
        lib = self.lib = ctypes.CDLL("libX11.so.6")
        lib.XOpenDisplay.restype = ctypes.c_void_p
        lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        lib.XDefaultRootWindow.restype = ctypes.c_ulong
        lib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        lib.XGetImage.restype = ctypes.POINTER(self.XImage)
        lib.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                  ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        lib.XDestroyImage.argtypes = [ctypes.POINTER(self.XImage)]
        lib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.display = lib.XOpenDisplay(display.encode())
        if not self.display:
            raise AssertionError("cannot open display " + display)
        self.root = lib.XDefaultRootWindow(self.display)

    def grab(self):
        """The whole screen as RGB rows."""
        image = self.lib.XGetImage(self.display, self.root, 0, 0, self.width, self.height,
                                   self.ALL_PLANES, self.Z_PIXMAP)
        if not image:
            raise AssertionError("XGetImage gave nothing")
        try:
            i = image.contents
            layout = (i.bits_per_pixel, i.byte_order, i.red_mask, i.green_mask, i.blue_mask)
            if layout != self.LAYOUT:
                raise AssertionError("a screen of pixels %s, not %s" % (layout, self.LAYOUT))
            data = ctypes.string_at(i.data, i.bytes_per_line * i.height)
            pitch = i.bytes_per_line
        finally:
            self.lib.XDestroyImage(image)
        row = self.width * 4
        if pitch != row:
            data = b"".join(data[y * pitch:y * pitch + row] for y in range(self.height))
        rgb = bytearray(self.width * self.height * 3)
        rgb[0::3], rgb[1::3], rgb[2::3] = data[2::4], data[1::4], data[0::4]
        return bytes(rgb)

    def close(self):
        self.lib.XCloseDisplay(self.display)


PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def write_png(path, width, height, rgb):
    """RGB rows as a PNG file (8 bits a channel, no filter)."""
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data)))
    row = width * 3
    rows = b"".join(b"\0" + rgb[y * row:(y + 1) * row] for y in range(height))
    with open(path, "wb") as f:
        f.write(PNG_SIGNATURE + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0,
                                                            0, 0)) +
                chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def read_png(path):
    """An Image of a PNG file that write_png wrote."""
    with open(path, "rb") as f:
        data = f.read()
    if not data.startswith(PNG_SIGNATURE):
        raise AssertionError("%s is not a PNG file" % path)
    at, chunks = len(PNG_SIGNATURE), {}
    while at < len(data):
        size, kind = struct.unpack(">I4s", data[at:at + 8])
        chunks[kind] = chunks.get(kind, b"") + data[at + 8:at + 8 + size]
        at += 12 + size
    width, height = struct.unpack(">II", chunks[b"IHDR"][:8])
    rows = zlib.decompress(chunks[b"IDAT"])
    row = width * 3 + 1
    if any(rows[y * row] for y in range(height)):
        raise AssertionError("%s has filtered rows" % path)
    return Image(width, height, b"".join(rows[y * row + 1:(y + 1) * row] for y in range(height)))


class Frame:
    """A labelled screenshot: its file, the screen named at its moment, when it was taken (the
    test's monotonic clock, from the first read of the log to the end of the screenshot), and
    whether it was the first screenshot begun after the screen's name appeared."""

    def __init__(self, path, screen, read_at, end, first):
        self.path, self.screen, self.read_at, self.end, self.first = (
            path, screen, read_at, end, first)
        self.caption = False  # the caption pointed at on the menu, None: none, False: unknown
        self.reads = {}       # what each check read on it

    def __str__(self):
        return os.path.basename(self.path)


class Recorder(threading.Thread):
    """Takes screenshots of a running session into its shots folder, each labelled with the
    screen named both before and after it. Another thread writes the files, so that the
    recorder is ever ready to look at the log."""

    def __init__(self, session):
        super().__init__(daemon=True)
        self.session = session
        self.frames = []
        self.changing = 0  # dropped: a change of screen between the two reads
        self.unnamed = 0   # dropped: no screen named yet, or the game had ended
        self.failure = None
        self.done = threading.Event()
        self.number = 0
        self.to_write = queue.Queue()
        self.writer = threading.Thread(target=self.write_files, daemon=True)
        self.writer_failure = None

    def start(self):
        self.writer.start()
        super().start()

    def write_files(self):
        try:
            while True:
                item = self.to_write.get()
                if item is None:
                    return
                write_png(item[0], *self.session.screen_size, item[1])
        except BaseException as e:  # raised again by stop()
            self.writer_failure = e

    def run(self):
        screen = XScreen(self.session.env["DISPLAY"], self.session.screen_size)
        try:
            last_shot = 0.0
            last_names = []
            while not self.done.is_set():
                read_at = time.monotonic()
                names = self.session.screens_named()
                changed = names != last_names
                if changed or read_at - last_shot >= FRAME_INTERVAL:
                    last_shot = read_at
                    self.take(screen, names, read_at, first=changed)
                    last_names = names
                # The log is looked at again after this while (or at once when stopped).
                self.done.wait(LOG_INTERVAL)
        except BaseException as e:  # raised again by stop()
            self.failure = e
        finally:
            screen.close()

    def take(self, screen, before, read_at, first):
        if self.writer_failure:
            raise AssertionError("the files could not be written") from self.writer_failure
        rgb = screen.grab()
        end = time.monotonic()
        after = self.session.screens_named()
        self.number += 1
        if before != after:
            self.changing += 1
            return
        if not before or before[-1].startswith("exit "):
            self.unnamed += 1
            return
        name = before[-1]
        if name not in SCREEN_NAMES:
            raise AssertionError("the screen log names %r: %s" % (name, before))
        path = os.path.join(self.session.shots, "frame-%04d-%s%s.png" % (
            self.number, name, "-first" if first else ""))
        self.to_write.put((path, rgb))
        self.frames.append(Frame(path, name, read_at, end, first))

    def count(self, screen, since):
        return sum(1 for f in self.frames if f.screen == screen and f.read_at >= since)

    def stop(self):
        self.done.set()
        self.join(timeout=30)
        self.to_write.put(None)
        self.writer.join(timeout=120)
        if self.is_alive() or self.writer.is_alive():
            raise AssertionError("the recorder did not stop")
        if self.failure or self.writer_failure:
            raise self.failure or self.writer_failure


def screen_log_moments(session):
    """(name, milliseconds since the program started) of each screen the game named."""
    with open(session.screen_log) as f:
        return [(line.split()[0], int(line.split()[1])) for line in f.read().splitlines()
                if not line.startswith("exit ")]


class Tour:
    """The game played through its screens while the recorder labels what it shows. The
    pointer's rests on the menu are noted, (from, to, caption or None), for the highlight's
    truth."""

    def __init__(self, session, recorder):
        self.session = session
        self.recorder = recorder
        self.rests = []
        self.score_changes = 0
        self.bursts = 0
        self.started = None

    def named(self, since, name):
        if not self.session.running():
            raise AssertionError("the game ended waiting for '%s': %s" % (
                name, self.session.ended()))
        names = self.session.screens_named()
        return name in names[since:] and names[-1] == name

    def wait_named(self, since, name, timeout):
        """Waits until the game has named `name` after its first `since` names, and it is still
        the screen; returns the moment it was seen."""
        poll(lambda: self.named(since, name), "the screen '%s'" % name, timeout,
             details=lambda: "the game named %s" % (self.session.screens_named(),))
        return time.monotonic()

    def then(self, action, name, timeout=20):
        """Does something that leads to the screen `name`, and waits for that screen."""
        since = len(self.session.screens_named())
        action()
        return self.wait_named(since, name, timeout)

    def gather(self, screen, since, count, timeout=20):
        """Waits until the recorder has `count` frames of `screen` read after `since`."""
        poll(lambda: self.recorder.count(screen, since) >= count,
             "%d frames of '%s'" % (count, screen), timeout,
             details=lambda: "the game named %s, %d frames of it" % (
                 self.session.screens_named(), self.recorder.count(screen, since)))

    def rest_pointer(self, point, caption, frames=5):
        """The pointer to a point of the menu, left there for frames to be taken."""
        self.session.move(*point)
        settled = time.monotonic() + POINTER_SETTLED
        self.gather("menu", settled, frames)
        self.rests.append((settled, time.monotonic(), caption))

    def choose(self, caption, name):
        return self.then(lambda: self.session.click(*screens.CAPTION_POINTS[caption], hold=0.2),
                         name)

    def leave_with_key(self, key="space"):
        """A key ends the screen shown; then the menu, with the pointer away from the
        captions."""
        def leave():
            self.session.key(key)
            self.session.move(*screens.OUTSIDE_CAPTIONS)
        self.then(leave, "menu", timeout=20)
        self.rest_pointer(screens.OUTSIDE_CAPTIONS, None)

    def play_game(self, started):
        """A whole game, fired at the UFOs in bursts, to its end by the countdown."""
        gamer = player.Player(self.session)
        fire_until = time.time() + GAME_SECONDS - LAST_BURST_BEFORE_END
        scores = []
        while self.session.screens_named()[-1] == "game":
            if time.monotonic() > started + GAME_SECONDS + 10:
                raise AssertionError("the game did not end: the game named %s" %
                                     self.session.screens_named())
            shot = gamer.play_for(1.0, fire_until=fire_until)
            if shot is not None and self.session.screens_named()[-1] == "game":
                digits = player.score_digits(shot)
                if scores and digits != scores[-1]:
                    self.score_changes += 1
                scores.append(digits)
        self.bursts = gamer.bursts

    def play(self):
        self.started = time.monotonic()
        self.session.start(audio_driver="dummy")
        self.session.move(*screens.OUTSIDE_CAPTIONS)
        # The intro runs into the news, and the news on into the menu, by themselves.
        self.wait_named(0, "intro", 20)
        self.wait_named(1, "news", 30)
        self.wait_named(2, "menu", 40)
        # Each caption pointed at in turn, then none.
        for caption, point in enumerate(screens.CAPTION_POINTS):
            self.rest_pointer(point, caption)
        self.rest_pointer(screens.OUTSIDE_CAPTIONS, None)

        # A game, to its end; the final score over its last frame; the menu.
        started = self.choose(0, "game")
        self.play_game(started)
        self.wait_named(4, "final-score", 10)
        self.session.move(*screens.OUTSIDE_CAPTIONS)
        self.wait_named(5, "menu", 20)
        self.rest_pointer(screens.OUTSIDE_CAPTIONS, None)

        # The credits, left to roll a while; a key ends them, and their last frame stays while
        # their music fades.
        rolling = self.choose(2, "credits")
        self.gather("credits", rolling, 40, timeout=30)
        self.leave_with_key()

        # "Watch Intro", until the UFOs' formation has flown a while, then a key: the intro's
        # closing effect, and the menu.
        again = self.choose(1, "intro")
        self.gather("intro", again, 25, timeout=30)
        self.leave_with_key()
        self.session.key("Escape", hold=0.5)
        status = self.session.wait_exit(timeout=10)
        if status != 0:
            raise AssertionError("the game ended with status %s" % status)

    def caption_at(self, frame):
        """The caption pointed at for the whole of a menu frame's moment, None for none, False
        where the pointer was not at rest."""
        for start, end, caption in self.rests:
            if start <= frame.read_at and frame.end <= end:
                return caption
        return False


class Screens(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        session = Session("screens")
        cls.shots = session.shots
        recorder = Recorder(session)
        cls.tour = Tour(session, recorder)
        try:
            recorder.start()
            try:
                cls.tour.play()
            finally:
                recorder.stop()
            cls.names = session.screens_named()
            cls.moments = screen_log_moments(session)
            area = session.picture_area()
        finally:
            session.close()
        cls.frames = recorder.frames
        # Every check reads every frame, the picture read back from its file.
        for frame in cls.frames:
            frame.caption = cls.tour.caption_at(frame) if frame.screen == "menu" else None
            picture = read_png(frame.path).picture(area)
            for name, (check, _) in CHECKS.items():
                frame.reads[name] = check(picture)
        cls.write_labels(recorder)

    @classmethod
    def write_labels(cls, recorder):
        counts = {name: sum(1 for f in cls.frames if f.screen == name) for name in SCREEN_NAMES}
        with open(os.path.join(cls.shots, "labels.txt"), "w") as f:
            f.write("# frame, screen named, log read at and screenshot done by (s since the "
                    "tour began), first after its name, caption pointed at, and each check's "
                    "read: %s\n" % ", ".join(CHECKS))
            for frame in cls.frames:
                f.write("%s %s %.3f %.3f %s %s %s\n" % (
                    frame, frame.screen, frame.read_at - cls.tour.started,
                    frame.end - cls.tour.started, "first" if frame.first else "-",
                    "unknown" if frame.caption is False else frame.caption,
                    " ".join(str(frame.reads[name]) for name in CHECKS)))
        print("frames by screen %s; dropped %d as changing, %d unnamed; bursts %d, score "
              "changes %d; in %s" % (counts, recorder.changing, recorder.unnamed,
                                     cls.tour.bursts, cls.tour.score_changes, cls.shots))

    def assertReads(self, name):
        """The check reads its truth on every frame whose truth is known; the frames it
        misreads are counted by the screen named, with the first few of each."""
        truth = CHECKS[name][1]
        wrong = {}
        asked = 0
        for frame in self.frames:
            expected = truth(frame)
            if expected is UNKNOWN:
                continue
            asked += 1
            if frame.reads[name] != expected:
                wrong.setdefault(frame.screen, []).append("%s read %r, truth %r" % (
                    frame, frame.reads[name], expected))
        self.assertGreater(asked, 0, name)
        if wrong:
            self.fail("%s misreads %d of %d frames (in %s): %s" % (
                name, sum(len(w) for w in wrong.values()), asked, self.shots, "; ".join(
                    "%d named '%s' (%s%s)" % (len(w), screen, ", ".join(w[:3]),
                                               ", ..." if len(w) > 3 else "")
                    for screen, w in wrong.items())))

    # -- the tour itself

    def test_the_tour_named_every_screen_and_the_game_scored(self):
        self.assertEqual(self.names, TOUR)
        for name in ("intro", "news", "menu", "game", "final-score", "credits"):
            self.assertGreaterEqual(sum(1 for f in self.frames if f.screen == name), 3, name)
        # The player fired, and hit: the beam, the bursts and a new score were on the screen.
        self.assertGreaterEqual(self.tour.score_changes, 1, "the score moved")
        for caption in (None, 0, 1, 2, 3):
            self.assertGreaterEqual(sum(1 for f in self.frames if f.caption == caption), 3,
                                    "menu frames with caption %s pointed at" % caption)

    def test_each_name_has_a_frame_begun_at_once_after_it(self):
        """Every screen named has a frame begun right after its name appeared: the frame that
        would still show the screen before if the name came ahead of the screen's first frame.
        The checks below read those frames too: the menu, the game and the final score as
        themselves, and the intro, the news and the credits as neither menu nor game."""
        firsts = [f for f in self.frames if f.first]
        self.assertEqual([f.screen for f in firsts], TOUR[:-1])
        # At most how long after the game wrote each name the recorder had read it and begun
        # the screenshot: the game's clock starts as the program does, a moment after the
        # tour's start.
        delays = ["%s %d ms" % (f.screen, 1000 * (f.read_at - self.tour.started) - moment)
                  for f, (_, moment) in zip(firsts, self.moments)]
        print("first frames begun after their names by: %s" % ", ".join(delays))

    # -- the checks

    def test_is_menu_exactly_on_the_menu(self):
        self.assertReads("is_menu")

    def test_has_menu_title_exactly_on_the_menu(self):
        self.assertReads("has_menu_title")

    def test_highlighted_caption_is_the_one_pointed_at_and_none_off_the_menu(self):
        self.assertReads("highlighted_caption")

    def test_has_console_exactly_on_the_game_and_its_final_score(self):
        self.assertReads("has_console")

    def test_is_game_exactly_on_the_game(self):
        self.assertReads("is_game")

    def test_final_score_exactly_on_the_final_score(self):
        self.assertReads("player.final_score")


if __name__ == "__main__":
    unittest.main()
