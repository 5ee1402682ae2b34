"""Drives the real game the way a player does: a private Xvfb, xdotool for the mouse and
keys, ImageMagick screenshots for what is on screen, SDL's disk audio driver for what is
heard. Every test starts its own X server, so tests can run side by side.

Session speaks the players' vocabulary that web_page.Page speaks too (move, press, release,
hold, tap, click, key, screenshot, wait_for_screen), in the coordinates of the game's 640x480
picture wherever that lies on the screen; navigate.py goes through the screens with it."""

import array
import functools
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

from moves import PlayerMoves

GAME = os.environ.get("ZODI_BIN", "zodi")
DATA_DIR = os.environ.get("ZODI_DATA_DIR", "data")
SHOTS_DIR = os.environ.get("ZODI_SHOTS_DIR", tempfile.gettempdir())

AUDIO_RATE = 44100
AUDIO_FRAME_BYTES = 4  # signed 16-bit stereo

# Where a full-screen game shows its 640x480 picture on a screen (or a window) of each size the
# tests use: x, y, width and height of the largest 4:3 box, centred, black around it.
PICTURE_BOXES = {
    (640, 480): (0, 0, 640, 480),
    (800, 600): (0, 0, 800, 600),
    (1024, 768): (0, 0, 1024, 768),
    (1280, 960): (0, 0, 1280, 960),
    (1280, 1024): (0, 32, 1280, 960),
    (1920, 1080): (240, 0, 1440, 1080),
    (3840, 2160): (480, 0, 2880, 2160),
}


def picture_box(width, height):
    """The box of the picture on a screen of that size, from the table above."""
    try:
        return PICTURE_BOXES[(width, height)]
    except KeyError:
        raise KeyError("no picture box known for a %dx%d screen: add it to PICTURE_BOXES" %
                       (width, height)) from None


# The bits of red, green and blue on an X screen of each depth other than 24 that tests ask for.
# ImageMagick reads such a screen in 16-bit samples, and its own 8-bit reading of them is not
# the 8-bit level that the screen's level stands for (it shifts a 5-bit level left without
# repeating its top bits, and rounds a 10-bit one down): the samples are taken back to the
# screen's levels and those to 8 bits here, so that a picture reads alike at every depth.
SCREEN_CHANNEL_BITS = {16: (5, 6, 5), 30: (10, 10, 10)}


@functools.lru_cache(maxsize=None)
def eight_bit_levels(bits):
    """For each 16-bit sample of a channel of `bits` bits, the 8-bit level that it stands for:
    the top 8 bits of a wider level, a narrower one with its top bits repeated below it."""
    top = (1 << bits) - 1
    table = bytearray(65536)
    for sample in range(65536):
        level = (sample * top + 32767) // 65535
        if bits >= 8:
            table[sample] = level >> (bits - 8)
        else:
            table[sample] = (level << (8 - bits) | level >> (2 * bits - 8)) & 0xff
    return bytes(table)


def within(check, timeout, interval=0.1):
    """Calls check until it gives something true, for at most timeout seconds; returns what it
    gave, or None when the time ran out."""
    deadline = time.monotonic() + timeout
    while True:
        value = check()
        if value or time.monotonic() >= deadline:
            return value or None
        # Between two looks: the machine is left to the game meanwhile.
        time.sleep(interval)


def poll(check, what, timeout, interval=0.1, details=None):
    """Like within, but a failure when the time runs out: `what` names the state waited for,
    details (a function) says where things stand."""
    value = within(check, timeout, interval)
    if value is None:
        raise AssertionError("%s not seen within %s s%s" % (
            what, timeout, ": " + details() if details else ""))
    return value


# An Xorg server on the dummy video driver, with modes to switch between; the first is current.
XORG_DUMMY_CONFIG = """Section "Device"
    Identifier "dummy"
    Driver "dummy"
    VideoRam 256000
EndSection
Section "Monitor"
    Identifier "monitor"
    HorizSync 5.0-1000.0
    VertRefresh 5.0-200.0
EndSection
Section "Screen"
    Identifier "screen"
    Device "dummy"
    Monitor "monitor"
    DefaultDepth 24
    SubSection "Display"
        Depth 24
        Modes "%dx%d" "1280x1024" "1024x768" "800x600" "640x480"
    EndSubSection
EndSection
"""


class Image:
    """A screenshot as raw RGB rows."""

    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, rgb

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return self.rgb[i], self.rgb[i + 1], self.rgb[i + 2]

    def region(self, x0, y0, x1, y1):
        """Pixels of the rectangle [x0, x1) x [y0, y1)."""
        for y in range(y0, y1):
            for x in range(x0, x1):
                yield self.pixel(x, y)

    def mean(self, x0, y0, x1, y1):
        total = [0, 0, 0]
        count = 0
        for p in self.region(x0, y0, x1, y1):
            total[0] += p[0]
            total[1] += p[1]
            total[2] += p[2]
            count += 1
        return tuple(t / count for t in total)

    def count(self, x0, y0, x1, y1, predicate):
        return sum(1 for p in self.region(x0, y0, x1, y1) if predicate(p))

    def row_profile(self, x0, x1, y0, y1, predicate):
        """For each row, how many pixels of [x0, x1) match."""
        return [sum(1 for x in range(x0, x1) if predicate(self.pixel(x, y))) for y in range(y0, y1)]

    def picture(self, box):
        """The game's 640x480 picture as it lies scaled in the box (x, y, width, height) of this
        screen: each pixel read at the centre of the block that shows it."""
        x0, y0, width, height = box
        if (x0, y0, width, height) == (0, 0, 640, 480) and self.width == 640:
            return self
        rgb = bytearray(640 * 480 * 3)
        columns = [(x0 + (2 * x + 1) * width // 1280) * 3 for x in range(640)]
        for y in range(480):
            row = (y0 + (2 * y + 1) * height // 960) * self.width * 3
            out = y * 640 * 3
            for x, column in enumerate(columns):
                at = row + column
                rgb[out + 3 * x:out + 3 * x + 3] = self.rgb[at:at + 3]
        return Image(640, 480, bytes(rgb))

    def differs_from(self, other, x0, y0, x1, y1):
        return sum(1 for a, b in zip(self.region(x0, y0, x1, y1), other.region(x0, y0, x1, y1)) if a != b)


def brightness(p):
    return (p[0] + p[1] + p[2]) / 3



def decoded_picture(data, kind, edit=()):
    """A picture file's bytes (kind: ImageMagick's name of its format, "png" or "tga") as an
    Image of 8-bit RGB, after ImageMagick's options `edit` (a crop, a scale)."""
    ppm = subprocess.run(["convert", kind + ":-"] + list(edit) + ["-depth", "8", "ppm:-"],
                         input=data, check=True, stdout=subprocess.PIPE).stdout
    # P6, width, height, 255, each after white space, then the rows.
    fields = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", ppm)
    width, height = int(fields.group(1)), int(fields.group(2))
    return Image(width, height, ppm[fields.end():fields.end() + width * height * 3])

def start_x_server(command):
    """A private X server started by command (Xvfb or Xorg with its screen's options); returns
    the process and its display's name."""
    # -noreset: by default the server resets whenever its last client leaves, and drops whoever
    # connects meanwhile. A screenshot taken while the game starts would then leave the game
    # without a display.
    read_end, write_end = os.pipe()
    server = subprocess.Popen(
        command + ["-displayfd", str(write_end), "-nolisten", "tcp", "-noreset"],
        pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    try:
        while not number.endswith(b"\n"):
            chunk = os.read(read_end, 16)
            if not chunk:
                raise RuntimeError("%s did not start" % command[0])
            number += chunk
    finally:
        os.close(read_end)
    return server, ":" + number.decode().strip()


def stop(process):
    """Ends a process that a test started, by its own handle: politely, then for sure."""
    if process is None or process.poll() is not None:
        return
    process.terminate()
    try:
        process.wait(timeout=10)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()

class Session(PlayerMoves):
    """One X server and, once started, one game process in a data folder."""

    def __init__(self, name, with_display=True, screen=(640, 480), window_manager=False,
                 server="Xvfb", output_scale=1, depth=24):
        self.name = name
        self.shots = os.path.join(SHOTS_DIR, name)
        shutil.rmtree(self.shots, ignore_errors=True)
        os.makedirs(self.shots)
        self.work = tempfile.mkdtemp(prefix="zodi-e2e-")
        self.audio_file = os.path.join(self.work, "audio.raw")
        # The game names each screen it shows here, a line each ("menu 5230"), and its exit.
        self.screen_log = os.path.join(self.work, "screens.txt")
        self.xvfb = None
        self.game = None
        self.shot_number = 0
        self.screen_size = screen
        self.depth = depth  # of Xvfb's screen
        # The part of the screen where the game's window lies, when not the whole screen.
        self.picture_window = None
        self.window_manager = None
        self.compositor = None
        self.game_env = {}
        self.env = dict(os.environ)
        self.env.pop("DISPLAY", None)
        if with_display:
            try:
                self._start_xvfb("Xvfb" if server == "weston" else server)
                if server == "weston":
                    self._start_compositor(output_scale)
                if window_manager:
                    self._start_window_manager()
            except BaseException:
                # No session to close at the end of a `with`: nothing may outlive it.
                self.close()
                raise

    # -- set-up and tear-down

    def _start_xvfb(self, server):
        if server == "Xorg":
            # Xorg with the dummy video driver: a server with real screen modes to switch.
            config = os.path.join(self.work, "xorg.conf")
            with open(config, "w") as f:
                f.write(XORG_DUMMY_CONFIG % self.screen_size)
            command = ["Xorg", "-config", config, "-logfile", os.path.join(self.work, "xorg.log"),
                       "-novtswitch", "-sharevts"]
        else:
            command = ["Xvfb", "-screen", "0", "%dx%dx%d" % (self.screen_size + (self.depth,))]
        self.xvfb, self.env["DISPLAY"] = start_x_server(command)

    def _start_compositor(self, output_scale):
        """Weston, nested in the X server as one window over the whole screen: the game is a
        native Wayland client of it, and what xdotool does on the X server reaches the game
        through weston's seat. Screenshots of the X server show weston's output. At an output
        scale above 1 the screen's pixels are the output's real pixels, and its size in points
        is that much smaller."""
        runtime = os.path.join(self.work, "runtime")
        os.makedirs(runtime, mode=0o700)
        socket = "wayland-zodi"
        width, height = self.screen_size
        self.compositor = subprocess.Popen(
            ["weston", "--backend=x11-backend.so", "--socket=" + socket,
             "--width=%d" % (width // output_scale), "--height=%d" % (height // output_scale),
             "--scale=%d" % output_scale, "--idle-time=0"],
            env=dict(self.env, XDG_RUNTIME_DIR=runtime), stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL)
        poll(lambda: os.path.exists(os.path.join(runtime, socket)) or
             self.compositor.poll() is not None, "weston's socket", timeout=20, interval=0.05)
        if self.compositor.poll() is not None:
            raise RuntimeError("weston did not start")
        # Its output window must be mapped before the pointer is put in its corner.
        poll(self._compositor_shown, "weston's window", timeout=20, interval=0.05)
        # Weston follows the X pointer by its moves, from its own pointer at the corner: both
        # are put in the corner once, and every move after lands where it is sent.
        subprocess.run(["xdotool", "mousemove", "0", "0"], env=self.env, check=True)
        self.game_env = {"XDG_RUNTIME_DIR": runtime, "WAYLAND_DISPLAY": socket,
                         "SDL_VIDEODRIVER": "wayland", "DISPLAY": None}

    def _compositor_shown(self):
        tree = subprocess.run(["xwininfo", "-root", "-children"], env=self.env,
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout.decode()
        window = re.search(r'(0x[0-9a-f]+) "Weston Compositor', tree)
        return window is not None and b"IsViewable" in subprocess.run(
            ["xwininfo", "-id", window.group(1)], env=self.env, stdout=subprocess.PIPE,
            stderr=subprocess.DEVNULL).stdout

    def _start_window_manager(self):
        self.window_manager_log = os.path.join(self.work, "openbox.log")
        with open(self.window_manager_log, "wb") as log:
            self.window_manager = subprocess.Popen(["openbox"], env=self.env,
                                                   stdout=subprocess.DEVNULL, stderr=log)
        poll(lambda: subprocess.run(["wmctrl", "-m"], env=self.env, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.DEVNULL).returncode == 0,
             "the window manager", timeout=20)

    def data_copy(self, leave_out=()):
        """A private copy of the data folder, without the files named."""
        folder = os.path.join(self.work, "data")
        shutil.copytree(DATA_DIR, folder)
        for name in leave_out:
            os.remove(os.path.join(folder, name))
        return folder

    def start(self, folder=None, audio_driver="disk", extra_env=None, program=None):
        env = dict(self.env)
        for name, value in self.game_env.items():
            if value is None:
                env.pop(name, None)
            else:
                env[name] = value
        env["SDL_AUDIODRIVER"] = audio_driver
        env["SDL_DISKAUDIOFILE"] = self.audio_file
        env["ZODI_SCREEN_LOG"] = self.screen_log
        env.update(extra_env or {})
        # What the game prints goes to files, so that a message can be read while it runs.
        self.stdout_path = os.path.join(self.work, "stdout.txt")
        self.stderr_path = os.path.join(self.work, "stderr.txt")
        with open(self.stdout_path, "wb") as out, open(self.stderr_path, "wb") as err:
            self.game = subprocess.Popen([program or os.path.abspath(GAME)],
                                         cwd=folder or DATA_DIR, env=env, stdout=out, stderr=err)
        return self.game

    def screens_named(self):
        """The screens the game has named so far, in order: their names, with "exit STATUS" as
        one name at the end once it has ended."""
        try:
            with open(self.screen_log) as f:
                lines = f.read().splitlines()
        except FileNotFoundError:
            return []
        return [line if line.startswith("exit ") else line.split()[0] for line in lines]

    def printed(self):
        """What the game has printed so far: (stdout, stderr)."""
        texts = []
        for path in (self.stdout_path, self.stderr_path):
            with open(path, "rb") as f:
                texts.append(f.read().decode(errors="replace"))
        return tuple(texts)

    def wait_exit(self, timeout=30):
        try:
            self.game.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            where = self.still_running()
            self.game.kill()
            self.game.wait()
            raise AssertionError("the game did not end within %s s: %s" % (timeout, where))
        self.stdout, self.stderr = self.printed()
        return self.game.returncode

    def close(self):
        if self.game:
            if self.game.poll() is None:
                self.game.kill()
                self.game.wait()
        if self.window_manager:
            self.window_manager.terminate()
            self.window_manager.wait()
        if self.compositor:
            self.compositor.terminate()
            self.compositor.wait()
        if self.xvfb:
            self.xvfb.terminate()
            self.xvfb.wait()
        shutil.rmtree(self.work, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    # -- what the player sees

    def running(self):
        return self.game.poll() is None

    def ended(self):
        """How the game process ended, with what it printed: for a failure's message."""
        self.game.wait()
        out, err = self.printed()
        return "the game ended with status %s; stdout %r; stderr %r" % (
            self.game.returncode, out[-2000:], err[-2000:])

    def still_running(self):
        """Where a running game stands, for a failure's message: what each of its threads waits
        in, its windows as the X server has them, and what it printed so far."""
        threads = []
        task = "/proc/%d/task" % self.game.pid
        for thread in sorted(os.listdir(task)):
            try:
                with open(os.path.join(task, thread, "comm")) as f:
                    name = f.read().strip()
                with open(os.path.join(task, thread, "wchan")) as f:
                    waiting = f.read().strip()
                threads.append("%s in %s" % (name, waiting or "-"))
            except OSError:
                continue
        found = subprocess.run(["xdotool", "search", "--class", "zodi"], env=self.env,
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout.split()
        windows = []
        for window in found:
            info = subprocess.run(["xwininfo", "-id", window], env=self.env,
                                  stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout.decode()
            fields = [line.strip() for line in info.splitlines()
                      if line.strip().startswith(("Absolute", "Width", "Height", "Map State"))]
            windows.append("%s: %s" % (window.decode(), "; ".join(fields)))
        try:
            out, err = self.printed()
        except (AttributeError, OSError):  # started by a benchmark, its output elsewhere
            out = err = ""
        manager = ""
        if self.window_manager:
            with open(self.window_manager_log, "rb") as f:
                said = f.read().decode(errors="replace")[-500:]
            manager = "; the window manager %s, said %r" % (
                "runs" if self.window_manager.poll() is None else
                "ended with status %s" % self.window_manager.returncode, said)
        return ("the game still runs (threads: %s); its windows: %s%s; stdout %r; stderr %r%s" % (
            ", ".join(threads), " | ".join(windows) or "none", manager, out[-1000:], err[-1000:],
            backtraces(self.game.pid)))

    def picture_area(self):
        """The box of the game's picture on the screen: in the game's window when one is set,
        else on the whole screen."""
        left, top, width, height = self.picture_window or ((0, 0) + tuple(self.screen_size))
        x, y, box_width, box_height = picture_box(width, height)
        return left + x, top + y, box_width, box_height

    def whole_screen(self, label=None):
        """A screenshot of the whole screen, kept among the session's when labelled."""
        if label is None:
            return self._read_screen(["import", "-window", "root"])
        self.shot_number += 1
        path = os.path.join(self.shots, "%02d-%s.png" % (self.shot_number, label))
        subprocess.run(["import", "-window", "root", path], env=self.env, check=True,
                       stderr=subprocess.DEVNULL)
        return self._read_screen(["convert", path])

    def _read_screen(self, command):
        """The screen as ImageMagick's `command` reads it (the screen or its screenshot), in
        8-bit levels whatever the screen's depth."""
        bits = SCREEN_CHANNEL_BITS.get(self.depth)
        if not bits:
            return Image(*self.screen_size, subprocess.run(
                command + ["-depth", "8", "rgb:-"], env=self.env, check=True,
                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout)
        samples = array.array("H", subprocess.run(
            command + ["-depth", "16", "-endian", "LSB", "rgb:-"], env=self.env, check=True,
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout)
        if sys.byteorder == "big":
            samples.byteswap()
        rgb = bytearray(len(samples))
        for channel, channel_bits in enumerate(bits):
            rgb[channel::3] = bytes(map(eight_bit_levels(channel_bits).__getitem__,
                                        samples[channel::3]))
        return Image(*self.screen_size, bytes(rgb))

    def screenshot(self, label=None):
        """The game's 640x480 picture as the screen shows it; the screenshot is kept among the
        session's when labelled."""
        return self.whole_screen(label).picture(self.picture_area())

    def wait_for_whole_screen(self, label, predicate, timeout=20, interval=0.2, keep=True):
        """Takes screenshots of the whole screen until one satisfies the predicate; returns it.
        With keep=False the screenshots are not saved."""
        def look():
            shot = self.whole_screen(label if keep else None)
            if predicate(shot):
                return shot
            if self.game and not self.running():
                raise AssertionError("screen '%s' not seen: %s" % (label, self.ended()))
            return None
        return poll(look, "screen '%s'" % label, timeout, interval, details=lambda: (
            self.still_running() if self.game and self.running() else "no game"))

    def wait_for_screen(self, label, predicate, timeout=20, interval=0.2, keep=True):
        """Takes screenshots until the game's picture on one satisfies the predicate; returns
        that picture."""
        area = self.picture_area()
        shot = self.wait_for_whole_screen(label, lambda s: predicate(s.picture(area)), timeout,
                                          interval, keep)
        return shot.picture(area)

    def message_box(self, timeout=20, close=True):
        """Waits for the game's message box and returns its text, the last line the game
        printed (it prints each message as it shows it). Unless told otherwise, closes the box
        as a player does: the pointer over it and Return."""
        def look():
            box = self.message_box_window()
            if not box and not self.running():
                raise AssertionError("no message box: %s" % self.ended())
            return box
        box = poll(look, "a message box", timeout, interval=0.05)
        text = self.printed()[1].rstrip("\n").split("\n")[-1]
        if close:
            self.close_message_box(box)
        return text

    def message_box_window(self):
        """The visible window of a message box, or None: a window of the game's name smaller
        than the game's own (which the game hides before it shows a box)."""
        tree = subprocess.run(["xwininfo", "-root", "-tree"], env=self.env,
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout.decode()
        for line in tree.splitlines():
            match = re.match(r'\s*(0x[0-9a-f]+) "zodi": .*?(\d+)x(\d+)[+-]', line)
            if not match or int(match.group(2)) >= 640 or int(match.group(3)) >= 480:
                continue
            state = subprocess.run(["xwininfo", "-id", match.group(1)], env=self.env,
                                   stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout
            if b"IsViewable" in state:
                return match.group(1)
        return None

    def window_geometry(self, window):
        """x, y, width and height of a window on the screen, or None."""
        info = subprocess.run(["xwininfo", "-id", str(window)], env=self.env,
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout.decode()
        fields = {"Absolute upper-left X": None, "Absolute upper-left Y": None, "Width": None,
                  "Height": None}
        for line in info.splitlines():
            name, _, value = line.strip().partition(":")
            if name in fields:
                fields[name] = int(value)
        values = tuple(fields.values())
        return None if None in values else values

    def focused_window(self):
        """The id of the window that has the keyboard, or None."""
        focused = subprocess.run(["xdotool", "getwindowfocus"], env=self.env,
                                 stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                 text=True).stdout.strip()
        return int(focused) if focused.isdigit() else None

    def close_message_box(self, box, how="Return"):
        x, y, width, height = self.window_geometry(box)
        self.move_on_screen(x + width // 2, y + height // 2)
        if how == "Return":
            # A window manager gives a new box the keyboard, and so does the game itself on a
            # bare X server; wine's own box there needs telling. The key waits for it.
            if os.environ.get("ZODI_WINDOWS_EXE"):
                subprocess.run(["xdotool", "windowfocus", "--sync", box], env=self.env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            else:
                poll(lambda: self.focused_window() == int(box, 0), "the box with the keyboard",
                     5, details=lambda: "the keyboard is on %s" % self.focused_window())
            self.xdotool("key", "Return")
        else:
            # OK is the one button: in the middle of the box's foot in SDL's own boxes, at its
            # right in Windows' (the common controls 6 look that the program's manifest asks for).
            if os.environ.get("ZODI_WINDOWS_EXE"):
                self.move_on_screen(x + width - 48, y + height - 17)
            else:
                self.move_on_screen(x + width // 2, y + height - 28)
            self.hold(0.1)

    # -- what the player does

    def xdotool(self, *args):
        subprocess.run(["xdotool"] + [str(a) for a in args], env=self.env, check=True)

    # The players' vocabulary, the same as Page's: points are the game picture's (640x480).

    def key_down(self, name):
        self.xdotool("keydown", name)

    def key_up(self, name):
        self.xdotool("keyup", name)

    def on_screen(self, x, y):
        """The screen point that shows the picture's point (x, y)."""
        left, top, width, height = self.picture_area()
        return left + (2 * x + 1) * width // 1280, top + (2 * y + 1) * height // 960

    def move(self, x, y):
        """The pointer to the picture's point (x, y)."""
        self.move_on_screen(*self.on_screen(x, y))

    def move_on_screen(self, x, y):
        self.xdotool("mousemove", x, y)

    def press(self, button=1):
        self.xdotool("mousedown", button)

    def release(self, button=1):
        self.xdotool("mouseup", button)

    def press_and_release(self, button=1):
        self.xdotool("click", button)

    # -- what the player hears

    def audio_position(self):
        """How much sound has been written so far, in bytes."""
        try:
            return os.path.getsize(self.audio_file)
        except FileNotFoundError:
            return 0

    def audio(self, start, end):
        """The bytes of sound written between two positions."""
        with open(self.audio_file, "rb") as f:
            f.seek(start)
            return f.read(max(0, end - start))


def backtraces(pid):
    """Each thread's stack of a running process, where gdb may attach to it: where a game that
    does not answer stands."""
    if not shutil.which("gdb"):
        return ""
    try:
        stacks = subprocess.run(
            ["gdb", "-p", str(pid), "-batch", "-nx", "-ex", "set pagination off",
             "-ex", "thread apply all bt 25"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
            timeout=60).stdout.decode(errors="replace")
    except subprocess.TimeoutExpired:
        return ""
    lines = [line for line in stacks.splitlines() if line.startswith(("Thread", "#"))]
    return "; stacks:\n" + "\n".join(lines)


def status_kb(pid, field):
    """A size in kB from the process's status: "VmRSS", "VmHWM" and the like."""
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    raise AssertionError("no %s for process %d" % (field, pid))


def lit_share(shot, step=4, threshold=40):
    """The share of pixels, sampled every step pixels both ways, brighter than the threshold in
    any channel: near 0 on a blank screen."""
    lit = total = 0
    for y in range(0, shot.height, step):
        for x in range(0, shot.width, step):
            total += 1
            lit += max(shot.pixel(x, y)) > threshold
    return lit / total
