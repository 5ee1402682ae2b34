"""The ways through the game, written once for any driver with the players' vocabulary: a
Session (X server, Wayland, wine) or a Page (the browser). Both take points of the game's
640x480 picture, keys by their X names, and predicates on the picture; so the screens are
reached the same way everywhere. Also what the tests hear (the level of a sound) and read (the
objects of the game's datafiles)."""

import array
import math
import subprocess

import screens
from zodi_e2e import AUDIO_FRAME_BYTES, AUDIO_RATE, decoded_picture, picture_box, poll, within

AUDIBLE = 300  # RMS of 16-bit samples: clearly more than silence

# SDL's disk driver, which the listening tests use, announces itself on standard error; a
# player's sound output does not.
QUIET_AUDIO = {"audio_driver": "dummy"}

# A close request ends the game at once: allow for a loaded machine.
PROMPT_SECONDS = 0.5


# -- the screens

# The screen each caption of the menu starts, by the name the game gives it.
CAPTION_SCREENS = ["game", "intro", "credits", "exit 0"]


def wait_for_named(driver, name, label=None, since=0, timeout=20):
    """Waits until the game names `name` as its screen (after the first `since` names it gave),
    and it is still the screen; returns a picture of it. The game names a screen once its first
    frame is on the window, so the picture is of that screen."""
    def named():
        names = driver.screens_named()
        return name in names[since:] and names[-1] == name
    poll(named, "the screen '%s'" % name, timeout,
         details=lambda: "the game named %s" % (driver.screens_named(),))
    return driver.screenshot(label or name)


def to_intro(driver, timeout=20, **start):
    """Starts the game (with the driver's start options) and waits for the intro's first
    frame."""
    driver.start(**start)
    return wait_for_named(driver, "intro", timeout=timeout)


def leave_for_menu(driver, label="menu", key="space", hold=0.12, timeout=20):
    """A key ends the screen shown (intro, game, credits); the pointer rests away from the
    captions; returns the menu's picture."""
    since = len(driver.screens_named())
    driver.key(key, hold=hold)
    driver.move(*screens.OUTSIDE_CAPTIONS)
    return wait_for_named(driver, "menu", label, since, timeout)


def to_menu(driver, timeout=20, **start):
    to_intro(driver, timeout, **start)
    return leave_for_menu(driver)


def choose(driver, caption, label, hold=0.2):
    """Clicks a caption of the menu and waits for the screen it starts."""
    since = len(driver.screens_named())
    driver.click(*screens.CAPTION_POINTS[caption], hold=hold)
    return wait_for_named(driver, CAPTION_SCREENS[caption], label, since)


def choose_game(driver, label="game"):
    return choose(driver, 0, label)


def choose_credits(driver, label="credits"):
    """The credits chosen; returns their first picture with text on it (the text starts below
    the screen and rolls up into it)."""
    choose(driver, 2, label)
    return driver.wait_for_screen(label + "-text", screens.credits_text_rows, timeout=5)


def to_game(driver, **start):
    to_menu(driver, **start)
    return choose_game(driver)


def to_credits(driver, **start):
    to_menu(driver, **start)
    return choose_credits(driver)


def choose_by_key(driver, caption, hold=0.05):
    """Points at a caption and presses a key, which ends the menu with that caption: the game
    sees the pointer there before it sees a key that came with the move."""
    driver.move(*screens.CAPTION_POINTS[caption])
    driver.key("a", hold=hold)


def wait_for_countdown(driver, seconds, label="countdown", timeout=None):
    """Waits until the game's countdown has gone down `seconds` times, the game screen on all
    the while: the round has gone on that long by its own clock. Returns the last picture."""
    seen = []  # the countdown's patterns as they were read, each change once

    def moved_on():
        shot = driver.screenshot()
        names = driver.screens_named()
        if names[-1:] != ["game"]:
            raise AssertionError("the game screen went while waiting for its countdown: "
                                 "the game named %s" % names)
        digits = screens.countdown_digits(shot)
        if not seen or digits != seen[-1]:
            seen.append(digits)
        return shot if len(seen) > seconds else None
    shot = poll(moved_on, "%d s of the countdown" % seconds, timeout or seconds + 5,
                interval=0.2)
    driver.screenshot(label)
    return shot


def energy(shot):
    """Lit pixels of the console's energy bar: over 800 when it is full."""
    return shot.count(*screens.ENERGY_BAR, lambda p: min(p) > 200)


def wait_for_full_energy(driver, label="energy-full", timeout=10):
    return driver.wait_for_screen(label, lambda s: energy(s) > 800, timeout=timeout)


def drain_energy(driver, button=1, label="firing", timeout=5):
    """From a full bar, the button held where the pointer is until firing has drained the bar
    well below full, then let go."""
    wait_for_full_energy(driver, label + "-full")
    driver.press(button)
    try:
        return driver.wait_for_screen(label, lambda s: energy(s) < 300, timeout=timeout)
    finally:
        driver.release(button)


# -- the desktop around the game (Session only)

def next_named(session, names, since=0, timeout=20):
    """The first of `names` that the game names as its screen after its first `since` names;
    None when the game ends or the time runs out first."""
    def look():
        for name in session.screens_named()[since:]:
            if name in names:
                return (name,)
        return None if session.running() else (None,)
    found = within(look, timeout)
    return found[0] if found else None


def game_window(session):
    """The game's visible window, by its title: "zodi", natively and under wine alike."""
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^zodi$"],
                           env=session.env, stdout=subprocess.PIPE).stdout.split()
    return found[0].decode() if found else None


def wait_for_geometry(session, window, geometry, timeout=5):
    """Waits until the window lies at (x, y, width, height) on the screen."""
    return poll(lambda: session.window_geometry(window) == geometry,
                "the window at %s" % (geometry,), timeout,
                details=lambda: "it is at %s" % (session.window_geometry(window),))


def error_lines(session):
    """What the game printed on standard error, line by line: only its own messages belong
    there, nothing of the libraries beneath it."""
    return [line for line in session.printed()[1].splitlines() if line]


# -- what the player hears

def rms(data):
    """Root mean square of signed 16-bit samples, 0 to 32767."""
    samples = array.array("h")
    samples.frombytes(data[: len(data) // 2 * 2])
    if not samples:
        return 0.0
    return math.sqrt(sum(s * s for s in samples) / len(samples))


def audio_rms(session, start, end):
    """The level of what the game wrote to its disk output between two positions."""
    return rms(session.audio(start, end))


def audio_levels(session, start, end, window_seconds=0.1):
    """The level of successive windows between two positions."""
    step = int(AUDIO_RATE * window_seconds) * AUDIO_FRAME_BYTES
    return [audio_rms(session, p, min(p + step, end)) for p in range(start, end - step + 1, step)]


def audio_full_scale(session, start, end):
    """How many samples written between two positions sit at full scale (either end)."""
    data = session.audio(start, end)
    samples = array.array("h")
    samples.frombytes(data[: len(data) // 2 * 2])
    return samples.count(32767) + samples.count(-32768)


def wait_for_sound(session, what, seconds=1.0, level=AUDIBLE, timeout=10, since=None):
    """Waits until the last `seconds` of the game's disk output (all written after `since`, a
    position) are louder than the level; returns the position at the end of them."""
    window = int(AUDIO_RATE * seconds) * AUDIO_FRAME_BYTES
    start = session.audio_position() if since is None else since
    heard = []

    def loud():
        end = (session.audio_position() - start) // AUDIO_FRAME_BYTES * AUDIO_FRAME_BYTES + start
        if end - start < window:
            return None
        heard.append(int(audio_rms(session, end - window, end)))
        return end if heard[-1] > level else None
    return poll(loud, what, timeout, details=lambda: "levels heard %s" % heard[-10:])


def recording_rms(path, seconds):
    """The level of the last `seconds` of a recording (signed 16-bit stereo), and how many
    seconds it holds in all."""
    with open(path, "rb") as f:
        data = f.read()
    whole = len(data) // AUDIO_FRAME_BYTES * AUDIO_FRAME_BYTES
    window = int(seconds * AUDIO_RATE) * AUDIO_FRAME_BYTES
    return rms(data[max(0, whole - window):whole]), whole / (AUDIO_RATE * AUDIO_FRAME_BYTES)


def wait_for_recorded_sound(path, what, seconds=2.0, level=AUDIBLE, timeout=10):
    """Waits until a recording's last `seconds` are louder than the level."""
    heard = []

    def loud():
        value, length = recording_rms(path, seconds)
        heard.append(int(value))
        return length >= seconds and value > level
    return poll(loud, what, timeout, interval=0.2,
                details=lambda: "levels heard %s" % heard[-10:])


# -- the game's datafiles

def datafile_objects(data):
    """(name, start, size) of each object of an uncompressed game-library datafile's bytes."""
    if data[:8] != b"slh.ALL.":
        raise ValueError("not an uncompressed datafile")
    at = 12
    for _ in range(int.from_bytes(data[8:12], "big")):
        name = None
        while data[at:at + 4] == b"prop":
            size = int.from_bytes(data[at + 8:at + 12], "big")
            if data[at + 4:at + 8] == b"NAME":
                name = data[at + 12:at + 12 + size].decode()
            at += 12 + size
        size = int.from_bytes(data[at + 4:at + 8], "big")
        yield name, at + 12, size
        at += 12 + size


def datafile_object_at(data, name):
    """Where the bytes of a named object start in a datafile's bytes."""
    for object_name, start, _ in datafile_objects(data):
        if object_name and object_name.lower() == name.lower():
            return start
    raise KeyError(name)


def datafile_object(path, name):
    """The bytes of a named object of a datafile."""
    with open(path, "rb") as f:
        data = f.read()
    for object_name, start, size in datafile_objects(data):
        if object_name and object_name.lower() == name.lower():
            return data[start:start + size]
    raise KeyError(name)


def datafile_picture(path, name):
    """A picture of a datafile, decoded to RGB."""
    return decoded_picture(datafile_object(path, name), "tga")


# -- the whole screen (Session only)

def bars(width, height, box):
    """The parts of a screen of that size outside the picture's box: where nothing but black
    may show."""
    x0, y0, box_width, box_height = box
    found = [(0, 0, width, y0), (0, y0 + box_height, width, height), (0, 0, x0, height),
             (x0 + box_width, 0, width, height)]
    return [b for b in found if b[2] > b[0] and b[3] > b[1]]


def check_fills_screen(test, shot, width, height):
    """Asserts on a screenshot of a width x height screen that the picture fills it: nothing but
    black beside its 4:3 box, and the picture lit on most of the box's edge columns. Returns the
    box."""
    x0, y0, box_width, box_height = box = picture_box(width, height)
    for bar in bars(width, height, box):
        test.assertEqual(shot.count(*bar, lambda p: max(p) > 8), 0, bar)
    for x in (x0, x0 + box_width - 1):
        test.assertGreater(shot.count(x, y0, x + 1, y0 + box_height, lambda p: max(p) > 8),
                           box_height // 2, x)
    return box


def black_outside(shot, box):
    """Nothing but black outside the picture's box on a screenshot of the whole screen."""
    return all(shot.count(*b, lambda p: max(p) > 8) == 0 for b in bars(shot.width, shot.height,
                                                                       box))
