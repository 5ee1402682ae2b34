"""Press-to-sound and press-to-picture latency of the real game, and gaps in its sound.

The game runs under a private Xvfb and plays through a private PulseAudio server with a null
sink (SDL's pulseaudio driver), the sink's monitor recorded with parec at 1 ms latency. The
beam's loop, bzzt.mp2, is swapped in a copy of the data folder for loud white noise made the
way the generator makes its sounds (sox, then twolame with the same options), so that its
onset stands well clear of the music, which plays on. In a game, with the pointer over the
sky, the button is pressed through the XTEST extension PRESSES times, PRESS_SECONDS each,
PRESS_SPACING apart (plus up to PRESS_SPREAD), and for each press:
- press: the clock read right after the X server has taken the fake press (a round trip);
- picture: the first of many quick XGetImage polls of two strips of sky that the beam's bolts
  cross to find bolt-coloured pixels in both that were not there before the press;
- sound: where the noise starts in the recording (the first rise of high-frequency energy well
  above the level just before, the music being mostly low), in clock time. A frame's time is
  offset + frame / rate, the offset the lower envelope of (time read - frames read / rate)
  over the reads of the recording within a second of it: the earliest the server gave it.
Sound minus picture is taken press by press. The noise's own lead (decoded samples before it
starts, measured with libmpg123 as the game decodes it) is taken off the sound's times.

Underruns: the recording from a second after the game screen shows to the last press is
searched for gaps (runs of exact zeros between sound: the null sink plays zeros where the
game's stream runs dry, and the music never stops), for jumps of the offset (the server
rewinds its sink when a dry stream comes back, and the monitor may then give sound twice), and
the server's log for the underruns it notes.

The benchmark ends with status 1 when fewer than MIN_MEASURED presses show both onsets, or a
sound onset comes before its press: better no figure than a wrong one. Beside the latencies it
gives the game's CPU share over the presses with this driver (the CPU figures beside the peers
are measured with SDL's disk driver, in session_figures.py).

Usage: press_to_sound.py OUTPUT_JSON
with ZODI_BIN and ZODI_DATA_DIR set as for the end-to-end tests. Needs python3-xlib, which is
Debian's: run it with Debian's own python3."""

import array
import ctypes
import json
import os
import random
import statistics
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))

import screens  # noqa: E402
import side_by_side  # noqa: E402
from sound_server import SINK, SoundServer  # noqa: E402
from zodi_e2e import AUDIO_RATE, Session  # noqa: E402

from Xlib import X, display  # noqa: E402
from Xlib.ext import xtest  # noqa: E402

PRESSES = 20
MIN_MEASURED = 16
# Short presses: firing takes 5 of the 100 units of energy a frame (75 in a press), and the
# frames between presses give one back each, so every press starts with the beam's energy.
PRESS_SECONDS = 0.15
PRESS_SPACING = 1.1
# Up to this much more, drawn afresh for each press: presses a whole number of frames apart
# would all fall at the same point of the game's frame and of the sound device's buffer.
PRESS_SPREAD = 0.05
SETTLE_SECONDS = 3.0  # after the game screen shows: the start call has ended
ONSET_TIMEOUT = 0.5   # a picture or sound later than this after a press is not seen

# The picture's point the pointer rests on, high in the sky, and two strips of sky polled for
# the beam: all three bolts from the emitters at (280..345, 385..410) cross both on their way
# up, within their jitter of 30 pixels. Both must show bolt-coloured pixels in the same poll:
# the strips lie further apart than the tallest UFO (109 pixels), whose greys moving into one
# strip could pass for a bolt.
AIM = (320, 120)
STRIPS = [(230, 150, 180, 8), (230, 345, 180, 8)]  # x, y, width, height in the picture
STRIP_MIN_PIXELS = 6  # bolt-coloured pixels that must appear in each

# The noise: loud, white, and long enough for a press; every loop of it is noise too.
NOISE_SECONDS = 2
NOISE_VOLUME = 0.5
MP2_OPTIONS = ["--quiet", "-m", "m", "-b", "128"]  # as the generator encodes
# The encoder's delay lies in these; the decoder's own (about 5 ms) is measured and taken off.
MP2_FRAMES_DROPPED = 2

# Onset in the recording: high-frequency energy (first differences) in windows of WINDOW
# samples, against the median over BASELINE_SECONDS before the press.
WINDOW = 32
BASELINE_SECONDS = 0.3
ONSET_RATIO = 30.0
# Gaps: at least this many frames of exact zeros in both channels with sound either side.
GAP_FRAMES = 32


# -- the sound server

class RecordedServer(SoundServer):
    """The sound server, its sink recorded through the monitor into memory, each read stamped
    with the clock."""

    def __init__(self, folder):
        super().__init__(folder, debug_log=True)
        self.reader = None
        self.data = bytearray()
        self.reads = []  # (clock in ns, bytes read so far)

    def record(self):
        self.recorder = subprocess.Popen(
            ["parec", "-d", SINK + ".monitor", "--raw", "--format=s16le", "--channels=2",
             "--rate=%d" % AUDIO_RATE, "--latency-msec=1", "--process-time-msec=1"],
            env=self.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, bufsize=0)
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        fd = self.recorder.stdout.fileno()
        while True:
            chunk = os.read(fd, 1024)
            now = time.monotonic_ns()
            if not chunk:
                return
            self.data += chunk
            self.reads.append((now, len(self.data)))

    def stop(self):
        super().stop()
        if self.reader:
            self.reader.join(timeout=10)

    def frames(self):
        """The recording as (left, right) arrays of 16-bit samples."""
        whole = len(self.data) // 4 * 4
        samples = array.array("h")
        samples.frombytes(bytes(self.data[:whole]))
        return samples[0::2], samples[1::2]

    def offset_ns(self, frame, span_seconds=1.0):
        """The clock time of frame 0, as seen around `frame`: the lower envelope of (read time -
        frames read / rate) over the reads within span_seconds of it. Taken locally, since
        the server rewinds its sink after a stream runs dry, and the monitor may then give
        some sound twice; the recording's count of frames runs ahead of the clock from there
        on."""
        span = span_seconds * AUDIO_RATE
        candidates = [t - (size // 4) * 1e9 / AUDIO_RATE for t, size in self.reads
                      if abs(size // 4 - frame) <= span]
        return min(candidates)

    def offset_jumps(self, start, end, step_seconds=1.0, least_ms=2.0):
        """Where the offset moves by least_ms or more from one step to the next between two
        frames: sound given twice (or lost) by the server. (frame, ms) for each."""
        step = int(step_seconds * AUDIO_RATE)
        jumps = []
        previous = None
        for frame in range(start, end, step):
            try:
                offset = self.offset_ns(frame, step_seconds / 2)
            except ValueError:
                continue
            if previous is not None and abs(offset - previous) >= least_ms * 1e6:
                jumps.append((frame, (offset - previous) / 1e6))
            previous = offset
        return jumps

    def stream_latency(self):
        """What the server reports of the game's stream: its buffer and the sink's latency, in
        ms, as `pactl list sink-inputs` gives them."""
        listing = subprocess.run(["pactl", "list", "sink-inputs"], env=self.env,
                                 stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                 text=True).stdout
        found = {}
        for line in listing.splitlines():
            name, _, value = line.strip().partition(":")
            if name in ("Buffer Latency", "Sink Latency") and value.split():
                found[name.lower().replace(" ", "_") + "_ms"] = int(value.split()[0]) / 1000
        return found

    def log_position(self):
        try:
            return os.path.getsize(self.log)
        except FileNotFoundError:
            return 0

    def underruns_logged(self, start, end):
        """The server's lines about a stream's underrun between two positions of its log."""
        try:
            with open(self.log, "rb") as f:
                f.seek(start)
                text = f.read(max(0, end - start)).decode(errors="replace")
        except FileNotFoundError:
            return []
        return [line.strip() for line in text.splitlines() if "nderrun" in line]


# -- the noise

def decode_mp2(path):
    """The samples of an MPEG audio file as the game's decoder (libmpg123) gives them, mono
    16-bit at the file's rate."""
    lib = ctypes.CDLL("libmpg123.so.0")
    lib.mpg123_new.restype = ctypes.c_void_p
    lib.mpg123_new.argtypes = [ctypes.c_char_p, ctypes.POINTER(ctypes.c_int)]
    lib.mpg123_open.argtypes = [ctypes.c_void_p, ctypes.c_char_p]
    lib.mpg123_read.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_size_t,
                                ctypes.POINTER(ctypes.c_size_t)]
    lib.mpg123_close.argtypes = [ctypes.c_void_p]
    lib.mpg123_delete.argtypes = [ctypes.c_void_p]
    lib.mpg123_init()
    error = ctypes.c_int()
    handle = lib.mpg123_new(None, ctypes.byref(error))
    if not handle or lib.mpg123_open(handle, path.encode()) != 0:
        raise RuntimeError("libmpg123 cannot open %s" % path)
    out = bytearray()
    buffer = ctypes.create_string_buffer(65536)
    done = ctypes.c_size_t()
    while True:
        status = lib.mpg123_read(handle, buffer, len(buffer), ctypes.byref(done))
        out += buffer.raw[:done.value]
        if status != 0 and status != -11:  # MPG123_OK, MPG123_NEW_FORMAT
            break
    lib.mpg123_close(handle)
    lib.mpg123_delete(handle)
    samples = array.array("h")
    samples.frombytes(bytes(out[:len(out) // 2 * 2]))
    return samples


def mp2_frame_lengths(data):
    """The length of each MPEG-1 layer II frame of a stream, in bytes."""
    rates = [0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384]
    lengths, at = [], 0
    while at + 4 <= len(data):
        if data[at] != 0xFF or data[at + 1] & 0xF0 != 0xF0:
            raise RuntimeError("no MPEG frame at byte %d" % at)
        bitrate = rates[data[at + 2] >> 4] * 1000
        padding = (data[at + 2] >> 1) & 1
        lengths.append(144 * bitrate // AUDIO_RATE + padding)
        at += lengths[-1]
    return lengths


def make_noise(folder):
    """Writes the white-noise bzzt.mp2 into the data folder; returns its lead in frames (the
    decoded samples before it starts) and its RMS level."""
    wav = os.path.join(folder, "noise.wav")
    raw = os.path.join(folder, "noise.mp2")
    subprocess.run(["sox", "-R", "-V1", "-n", "-r", str(AUDIO_RATE), "-c", "1", "-b", "16", wav,
                    "synth", str(NOISE_SECONDS), "whitenoise", "vol", str(NOISE_VOLUME)],
                   check=True)
    subprocess.run(["twolame"] + MP2_OPTIONS + [wav, raw], check=True)
    with open(raw, "rb") as f:
        stream = f.read()
    dropped = sum(mp2_frame_lengths(stream)[:MP2_FRAMES_DROPPED])
    target = os.path.join(folder, "bzzt.mp2")
    with open(target, "wb") as f:
        f.write(stream[dropped:])
    os.remove(wav)
    os.remove(raw)
    decoded = decode_mp2(target)
    body = decoded[AUDIO_RATE // 10:AUDIO_RATE // 2]
    sigma = (sum(v * v for v in body) / len(body)) ** 0.5
    # The same rule as the recording's onset: the first step as steep as the noise's.
    step = onset_step(2 * WINDOW * sigma * sigma / 10)
    lead = next(n for n in range(1, len(decoded)) if abs(decoded[n] - decoded[n - 1]) > step)
    return lead, sigma


# -- the screen and the button

class Screen:
    """Our own connection to the X server: XTEST presses and quick looks at the beam's strip."""

    def __init__(self, name, origin, scale):
        self.display = display.Display(name)
        if not self.display.query_extension("XTEST").present:
            raise RuntimeError("the X server has no XTEST extension")
        self.root = self.display.screen().root
        self.strips = [(origin[0] + x * scale[0] // 640, origin[1] + y * scale[1] // 480,
                        max(1, w * scale[0] // 640), max(1, h * scale[1] // 480))
                       for x, y, w, h in STRIPS]

    def button(self, down):
        """Presses or releases the first button; the clock once the server has taken it."""
        xtest.fake_input(self.display, X.ButtonPress if down else X.ButtonRelease, 1)
        self.display.sync()
        return time.monotonic_ns()

    def look(self):
        """The pixels of each strip."""
        return [self.root.get_image(x, y, w, h, X.ZPixmap, 0xFFFFFFFF).data
                for x, y, w, h in self.strips]

    def beam_shows(self, before, now):
        return all(self.bolt_pixels(a, b) >= STRIP_MIN_PIXELS for a, b in zip(before, now))

    @staticmethod
    def bolt_pixels(before, now):
        """Pixels that have turned the bolts' bluish grey (levels 130 to 219, a little more
        blue) since `before`: 32-bit BGRX pixels."""
        count = 0
        for i in range(0, len(now), 4):
            if now[i:i + 3] == before[i:i + 3]:
                continue
            b, g, r = now[i], now[i + 1], now[i + 2]
            if r >= 110 and abs(r - g) <= 12 and -6 <= b - r <= 24:
                count += 1
        return count

    def close(self):
        self.display.close()


# -- the recording

def recording_timeline(recording, left, right):
    """A recording's samples, mono, with its two clocks' conversions: frame_at(ns[, offset]), the
    frame recorded at a moment of the host's clock (the offset a first guess from the middle of
    the recording, or a moment's own), and time_of(frame), the moment a frame was recorded."""
    mono = array.array("i", ((a + b) // 2 for a, b in zip(left, right)))
    middle = recording.offset_ns(len(left) // 2, span_seconds=len(left) / AUDIO_RATE)

    def frame_at(ns, offset=middle):
        return int(round((ns - offset) * AUDIO_RATE / 1e9))

    def time_of(frame):
        return recording.offset_ns(frame) + frame * 1e9 / AUDIO_RATE

    return mono, frame_at, time_of


def high_energy(mono, start, end):
    """Sum of squared first differences in windows of WINDOW frames from `start` to `end`."""
    energies = []
    for w in range(max(1, start), end - WINDOW, WINDOW):
        total = 0
        previous = mono[w - 1]
        for s in mono[w:w + WINDOW]:
            d = s - previous
            total += d * d
            previous = s
        energies.append(total)
    return energies


def onset_step(window_energy):
    """The step between two samples that counts as the noise's at a window's threshold."""
    return (window_energy / WINDOW) ** 0.5


def sound_onset(mono, at, expected_energy):
    """The frame where the noise starts after frame `at`, or None. The window's threshold lies
    ONSET_RATIO times above the level before and at least a tenth of the noise's own."""
    base_start = max(1, at - int(BASELINE_SECONDS * AUDIO_RATE))
    before = high_energy(mono, base_start, at)
    level = statistics.median(before) if before else 0
    threshold = max(level * ONSET_RATIO, expected_energy / 10)
    end = min(len(mono), at + int(ONSET_TIMEOUT * AUDIO_RATE))
    for k, energy in enumerate(high_energy(mono, at, end)):
        if energy > threshold:
            start = max(1, at) + k * WINDOW
            # The first frame of the window (or the one before) that jumps as the noise does.
            step = onset_step(threshold)
            for n in range(max(1, start - WINDOW), start + WINDOW):
                if abs(mono[n] - mono[n - 1]) > step:
                    return n
            return start
    return None


def gaps(left, right, start, end):
    """Runs of at least GAP_FRAMES frames of exact zeros in both channels between `start` and
    `end`, with sound on either side: (first frame, length)."""
    found = []
    run = 0
    for n in range(start, end):
        if left[n] == 0 and right[n] == 0:
            run += 1
            continue
        if run >= GAP_FRAMES and n - run > start:
            found.append((n - run, run))
        run = 0
    return found


def cpu_seconds(pid):
    """User and system time of a process so far, all its threads."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def summary(values):
    return {"median": statistics.median(values), "min": min(values), "max": max(values)}


def measure():
    with Session("bench-press-to-sound") as session:
        server = RecordedServer(session.work)
        try:
            server.start()
            data = session.data_copy()
            lead, noise_rms = make_noise(data)
            # The noise's high-frequency energy in a window, as the mix plays it at full volume:
            # white noise's first differences carry twice its power.
            expected_energy = 2 * WINDOW * noise_rms * noise_rms
            server.record()
            session.start(folder=data, audio_driver="pulseaudio",
                          extra_env={"PULSE_SERVER": server.env["PULSE_SERVER"]})
            pid = session.game.pid
            ours = side_by_side.Ours()
            ours.to_menu(session)
            ours.start_game(session)
            game_shown = time.monotonic_ns()
            log_start = server.log_position()
            session.move(*AIM)
            time.sleep(SETTLE_SECONDS)

            x0, y0, width, height = session.picture_area()
            screen = Screen(session.env["DISPLAY"], (x0, y0), (width, height))
            cpu_before = cpu_seconds(pid)
            stream = server.stream_latency()
            presses = []
            spread = random.Random(1)
            next_press = time.monotonic() + 0.2
            try:
                for _ in range(PRESSES):
                    while time.monotonic() < next_press:
                        time.sleep(0.005)
                    next_press += PRESS_SPACING + spread.uniform(0, PRESS_SPREAD)
                    before = screen.look()
                    pressed = screen.button(True)
                    release_at = pressed + PRESS_SECONDS * 1e9
                    picture = None
                    polls = 0
                    # The beam shows only while the button is down.
                    while picture is None and time.monotonic_ns() < release_at:
                        now = screen.look()
                        seen = time.monotonic_ns()
                        polls += 1
                        if screen.beam_shows(before, now):
                            picture = seen
                    while time.monotonic_ns() < release_at:
                        time.sleep(0.001)
                    released = screen.button(False)
                    presses.append({"pressed_ns": pressed, "released_ns": released,
                                    "picture_ns": picture, "polls": polls})
                time.sleep(0.5)
            finally:
                screen.close()
            cpu_used = cpu_seconds(pid) - cpu_before
            play_seconds = (time.monotonic_ns() - presses[0]["pressed_ns"]) / 1e9
            ended = time.monotonic_ns()
            logged = server.underruns_logged(log_start, server.log_position())

            session.key("space")
            session.wait_for_screen("menu", screens.is_menu, timeout=30, keep=False)
            session.key("Escape", hold=0.5)
            status = session.wait_exit(timeout=30)
            if status != 0:
                raise RuntimeError("the game ended with status %d" % status)
        finally:
            server.stop()

    left, right = server.frames()
    mono, frame_at, time_of = recording_timeline(server, left, right)

    per_press = []
    for press in presses:
        at = frame_at(press["pressed_ns"], server.offset_ns(frame_at(press["pressed_ns"])))
        # Looked for from a little before the press: a sound that comes before it means the
        # clock mapping is wrong, and the run fails.
        onset = sound_onset(mono, at - int(0.05 * AUDIO_RATE), expected_energy)
        figures = {"picture_ms": None, "sound_ms": None, "sound_minus_picture_ms": None,
                   "polls": press["polls"]}
        if press["picture_ns"] is not None:
            figures["picture_ms"] = (press["picture_ns"] - press["pressed_ns"]) / 1e6
        if onset is not None:
            figures["sound_ms"] = (time_of(onset - lead) - press["pressed_ns"]) / 1e6
        if figures["picture_ms"] is not None and figures["sound_ms"] is not None:
            figures["sound_minus_picture_ms"] = figures["sound_ms"] - figures["picture_ms"]
        per_press.append(figures)

    game_start, game_end = max(0, frame_at(game_shown) + AUDIO_RATE), min(len(left),
                                                                          frame_at(ended))
    found_gaps = gaps(left, right, game_start, game_end)
    jumps = server.offset_jumps(game_start, game_end)
    measured = [p for p in per_press if p["sound_minus_picture_ms"] is not None]
    result = {
        "presses": len(presses), "measured": len(measured),
        "press_seconds": PRESS_SECONDS, "press_spacing_seconds": PRESS_SPACING,
        "per_press": per_press,
        "noise_lead_frames": lead,
        "gap_frames": GAP_FRAMES,
        "checked_seconds": (game_end - game_start) / AUDIO_RATE,
        "clock_jumps": [{"at_seconds": (time_of(frame) - game_shown) / 1e9, "ms": ms}
                        for frame, ms in jumps],
        "recorded_seconds": len(left) / AUDIO_RATE,
        "gaps": [{"at_seconds": (time_of(start) - game_shown) / 1e9,
                  "ms": length * 1000 / AUDIO_RATE} for start, length in found_gaps],
        "underruns_logged": logged[:20],
        "underruns_logged_count": len(logged),
        "cpu_pulseaudio_percent": 100.0 * cpu_used / play_seconds,
        "stream": stream,
    }
    if measured:
        for key in ("sound_ms", "picture_ms", "sound_minus_picture_ms"):
            result[key] = summary([p[key] for p in measured])
    early = [p for p in per_press if p["sound_ms"] is not None and p["sound_ms"] < 0]
    return result, early


def main():
    output = sys.argv[1]
    result, early = measure()
    print(json.dumps(result, indent=2))
    if early:
        sys.exit("press_to_sound: %d sound onset(s) before their press: the recording's clock "
                 "is wrong" % len(early))
    if result["measured"] < MIN_MEASURED:
        sys.exit("press_to_sound: only %d of %d presses showed both a picture and a sound "
                 "onset (need %d)" % (result["measured"], result["presses"], MIN_MEASURED))
    with open(output, "w") as f:
        json.dump(result, f, indent=2)


if __name__ == "__main__":
    main()
