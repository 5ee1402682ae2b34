"""Drives the real game the way a player does: a private Xvfb, xdotool for the mouse and
keys, ImageMagick screenshots for what is on screen, SDL's disk audio driver for what is
heard. Every test starts its own X server, so tests can run side by side."""

import array
import math
import os
import shutil
import signal
import subprocess
import tempfile
import time

GAME = os.environ.get("ZODI_BIN", "zodi")
DATA_DIR = os.environ.get("ZODI_DATA_DIR", "data")
SHOTS_DIR = os.environ.get("ZODI_SHOTS_DIR", tempfile.gettempdir())

AUDIO_RATE = 44100
AUDIO_FRAME_BYTES = 4  # signed 16-bit stereo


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

    def differs_from(self, other, x0, y0, x1, y1):
        return sum(1 for a, b in zip(self.region(x0, y0, x1, y1), other.region(x0, y0, x1, y1)) if a != b)


def brightness(p):
    return (p[0] + p[1] + p[2]) / 3


class Session:
    """One X server and, once started, one game process in a data folder."""

    def __init__(self, name, with_display=True):
        self.name = name
        self.shots = os.path.join(SHOTS_DIR, name)
        shutil.rmtree(self.shots, ignore_errors=True)
        os.makedirs(self.shots)
        self.work = tempfile.mkdtemp(prefix="zodi-e2e-")
        self.audio_file = os.path.join(self.work, "audio.raw")
        self.xvfb = None
        self.game = None
        self.shot_number = 0
        self.env = dict(os.environ)
        self.env.pop("DISPLAY", None)
        if with_display:
            self._start_xvfb()

    # -- set-up and tear-down

    def _start_xvfb(self):
        # -noreset: by default the server resets whenever its last client leaves, and drops
        # whoever connects meanwhile. A screenshot taken while the game starts would then
        # leave the game without a display.
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "640x480x24", "-nolisten", "tcp",
             "-noreset"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(read_end, 16)
            if not chunk:
                raise RuntimeError("Xvfb did not start")
            number += chunk
        os.close(read_end)
        self.env["DISPLAY"] = ":" + number.decode().strip()

    def data_copy(self, leave_out=()):
        """A private copy of the data folder, without the files named."""
        folder = os.path.join(self.work, "data")
        shutil.copytree(DATA_DIR, folder)
        for name in leave_out:
            os.remove(os.path.join(folder, name))
        return folder

    def start(self, folder=None, audio_driver="disk", extra_env=None):
        env = dict(self.env)
        env["SDL_AUDIODRIVER"] = audio_driver
        env["SDL_DISKAUDIOFILE"] = self.audio_file
        env.update(extra_env or {})
        self.game = subprocess.Popen([os.path.abspath(GAME)], cwd=folder or DATA_DIR, env=env,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        return self.game

    def wait_exit(self, timeout=30):
        try:
            out, err = self.game.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.game.kill()
            out, err = self.game.communicate()
            raise AssertionError("the game did not end within %s s" % timeout)
        self.stdout, self.stderr = out.decode(errors="replace"), err.decode(errors="replace")
        return self.game.returncode

    def close(self):
        if self.game:
            if self.game.poll() is None:
                self.game.kill()
                self.game.wait()
            self.game.stdout.close()
            self.game.stderr.close()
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
        out, err = self.game.communicate()
        return "the game ended with status %s; stdout %r; stderr %r" % (
            self.game.returncode, out.decode(errors="replace")[-2000:],
            err.decode(errors="replace")[-2000:])

    def screenshot(self, label):
        self.shot_number += 1
        path = os.path.join(self.shots, "%02d-%s.png" % (self.shot_number, label))
        subprocess.run(["import", "-window", "root", path], env=self.env, check=True,
                       stderr=subprocess.DEVNULL)
        rgb = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], check=True,
                             stdout=subprocess.PIPE).stdout
        return Image(640, 480, rgb)

    def screenshot_quick(self):
        """A screenshot that is not kept: for a player that looks many times a second."""
        rgb = subprocess.run(["import", "-window", "root", "-depth", "8", "rgb:-"], env=self.env,
                             check=True, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout
        return Image(640, 480, rgb)

    def wait_for_screen(self, label, predicate, timeout=20, interval=0.2, keep=True):
        """Takes screenshots until one satisfies the predicate; returns it. With keep=False
        the screenshots are not saved."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            shot = self.screenshot(label) if keep else self.screenshot_quick()
            if predicate(shot):
                return shot
            if not self.running():
                raise AssertionError("screen '%s' not seen: %s" % (label, self.ended()))
            time.sleep(interval)
        raise AssertionError("screen '%s' not seen within %s s" % (label, timeout))

    def message_box(self, timeout=20):
        """Waits for the game's message box, closes it and returns its text. The game library
        shows messages with xmessage; closing it lets the game go on."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            for pid in _descendants(self.game.pid):
                args = _cmdline(pid)
                if args and os.path.basename(args[0]) == "xmessage":
                    os.kill(pid, signal.SIGTERM)
                    return args[-1].rstrip("\n")
            if not self.running():
                raise AssertionError("no message box: %s" % self.ended())
            time.sleep(0.05)
        raise AssertionError("no message box within %s s" % timeout)

    # -- what the player does

    def xdotool(self, *args):
        subprocess.run(["xdotool"] + [str(a) for a in args], env=self.env, check=True)

    def key(self, name, hold=0.12):
        """Presses a key long enough for the game's polled key state to see it."""
        self.xdotool("keydown", name)
        time.sleep(hold)
        self.xdotool("keyup", name)

    def move(self, x, y):
        self.xdotool("mousemove", x, y)

    def button_down(self, button=1):
        self.xdotool("mousedown", button)

    def button_up(self, button=1):
        self.xdotool("mouseup", button)

    def click(self, x, y, button=1, hold=0.1):
        self.move(x, y)
        time.sleep(0.1)
        self.button_down(button)
        time.sleep(hold)
        self.button_up(button)

    # -- what the player hears

    def audio_position(self):
        """How much sound has been written so far, in bytes."""
        try:
            return os.path.getsize(self.audio_file)
        except FileNotFoundError:
            return 0

    def audio_rms(self, start, end):
        """Root mean square of the samples written between two positions, 0 to 32767."""
        with open(self.audio_file, "rb") as f:
            f.seek(start)
            data = f.read(max(0, end - start))
        samples = array.array("h")
        samples.frombytes(data[: len(data) // 2 * 2])
        if not samples:
            return 0.0
        return math.sqrt(sum(s * s for s in samples) / len(samples))

    def audio_levels(self, start, end, window_seconds=0.1):
        """The RMS of successive windows between two positions."""
        step = int(AUDIO_RATE * window_seconds) * AUDIO_FRAME_BYTES
        return [self.audio_rms(p, min(p + step, end)) for p in range(start, end - step + 1, step)]


def status_kb(pid, field):
    """A size in kB from the process's status: "VmRSS", "VmHWM" and the like."""
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    raise AssertionError("no %s for process %d" % (field, pid))


def _descendants(pid):
    found = []
    for child in _children(pid):
        found.append(child)
        found.extend(_descendants(child))
    return found


def _children(pid):
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                fields = f.read().rsplit(")", 1)[1].split()
            if int(fields[1]) == pid:
                found.append(int(entry))
        except (OSError, IndexError, ValueError):
            continue
    return found


def _cmdline(pid):
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as f:
            return [a.decode(errors="replace") for a in f.read().split(b"\0") if a]
    except OSError:
        return None


def lit_share(shot, step=4, threshold=40):
    """The share of pixels, sampled every step pixels both ways, brighter than the threshold in
    any channel: near 0 on a blank screen."""
    lit = total = 0
    for y in range(0, shot.height, step):
        for x in range(0, shot.width, step):
            total += 1
            lit += max(shot.pixel(x, y)) > threshold
    return lit / total


def datafile_object(path, name):
    """The bytes of a named object of an uncompressed game-library datafile."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"slh.ALL.":
        raise ValueError("%s is not an uncompressed datafile" % path)
    count = int.from_bytes(data[8:12], "big")
    at = 12
    for _ in range(count):
        object_name = None
        while data[at:at + 4] == b"prop":
            kind = data[at + 4:at + 8]
            size = int.from_bytes(data[at + 8:at + 12], "big")
            if kind == b"NAME":
                object_name = data[at + 12:at + 12 + size].decode()
            at += 12 + size
        size = int.from_bytes(data[at + 4:at + 8], "big")
        body = data[at + 12:at + 12 + size]
        at += 12 + size
        if object_name and object_name.lower() == name.lower():
            return body
    raise KeyError(name)


def picture(path, name):
    """A picture of the game's datafile, decoded to RGB."""
    tga = datafile_object(path, name)
    size = subprocess.run(["identify", "-format", "%w %h", "tga:-"], input=tga, check=True,
                          stdout=subprocess.PIPE).stdout.split()
    rgb = subprocess.run(["convert", "tga:-", "-depth", "8", "rgb:-"], input=tga, check=True,
                         stdout=subprocess.PIPE).stdout
    return Image(int(size[0]), int(size[1]), rgb)
