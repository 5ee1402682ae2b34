"""The browser build's figures (scripts/bench.sh): the size of the page and its files, plain and
gzipped; how soon the intro is on the canvas after navigation, the start click given as soon
as the page can take it, and on an emulated phone after a tap; the frames a second of a game,
and side by side in Chromium, Firefox and WebKit; the time from a press to the beam's sound
leaving the page, in each engine, and in Firefox and WebKit also to its sound reaching their
sound server; the page's audio worklet's underruns over a game, as it plays and with the
page's main thread held up; and Lighthouse's performance score. Each page in a fresh headless
Chromium with an empty profile (or a fresh Firefox or WebKit, tests/e2e/web_engines.py), as on a
first visit, served from 127.0.0.1.

The benchmark ends with status 1 when fewer than MIN_MEASURED presses show the beam's sound, a
sound comes before its press, or the tap that times the sound missed a quantum or saw the
page's clock against the context's (at the freshest reading of the context's) stray: better no
figure than a wrong one; in Firefox and WebKit such a figure is left out with why. It ends with an error when
the page plays through SDL rather than its audio worklet, or the underruns' runs did not hold the
page up or play the game's sound as asked.

Usage: web_figures.py BUILD_WEB_FOLDER OUTPUT_JSON [press-to-sound]
(with press-to-sound, only the press to sound in each engine)
with ZODI_LIGHTHOUSE naming Lighthouse's cli/index.js (without it, or where it is missing, the
score is left out with a note)."""

import base64
import functools
import gzip
import json
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))

import navigate  # noqa: E402
import screens  # noqa: E402
from web_page import (Page, QuietHandler, QuietServer, WATCH_FRAMES, page_files,  # noqa: E402
                      tap_worklet)
from web_engines import ENGINES, FirefoxPage, WebKitPage  # noqa: E402
from zodi_e2e import AUDIO_RATE  # noqa: E402

LOADS = 5
PLAY_SECONDS = 5
PHONE = (844, 390)  # a phone held sideways, in CSS pixels

# Press to sound: as bench/press_to_sound.py presses, over the sky. Short presses (firing takes
# 75 of the 100 units of energy, the frames between give back 65 or more), each with the beam's
# energy; spaced a little at random, so that they fall at every point of the game's frame and of
# the audio node's buffer.
PRESSES = 20
MIN_MEASURED = 16
PRESS_SECONDS = 0.15
PRESS_SPACING = 0.8
PRESS_SPREAD = 0.2
AIM = (320, 150)
# The presses begin this many seconds into the game, once its start sound has played out.
START_SOUND_SECONDS = 3
# The output's high-frequency energy is noted in chunks of CHUNK samples (0.36 ms: an onset is
# taken as its chunk's first sample). The beam's onset is the first chunk after the press
# ONSET_RATIO times above the median over BASELINE_MS before it (and at least a tenth of the
# noise's own), looked for from EARLY_MS before the press, so that a wrong clock shows as a
# sound before its press, until ONSET_TIMEOUT_MS after it.
CHUNK = 16
BASELINE_MS = 300
EARLY_MS = 50
ONSET_RATIO = 30.0
ONSET_TIMEOUT_MS = 500

# Installed before the page's own scripts: the DOM's time of each press of the first button
# (pointerdown and mousedown, seen first, in the capture phase) and of the first touch.
WATCH_PRESSES = """(() => {
  const presses = window.zodiPresses = { pointerdown: [], mousedown: [], touchedAt: null };
  for (const kind of ['pointerdown', 'mousedown'])
    addEventListener(kind, (event) => {
      if (event.button === 0)
        presses[kind].push(event.timeStamp);
    }, true);
  addEventListener('touchstart', (event) => {
    if (presses.touchedAt === null)
      presses.touchedAt = event.timeStamp;
  }, true);
})()"""

# Writes the page's /bzzt.mp2, given as base64, once the data files are in place, before main.
PUT_NOISE = """(() => {
  const bytes = Uint8Array.from(atob('%s'), (c) => c.charCodeAt(0));
  Module.onRuntimeInitialized = () => FS.writeFile('/bzzt.mp2', bytes);
})()"""

# The worklet's underruns over a whole game (the game's minute and its final score), once as it
# plays and once with the page's main thread held up for BUSY_MS every BUSY_EVERY_MS, as a long
# frame or a collection of garbage would; a press over the sky every PRESS_EVERY seconds has the
# mix go back and mix again all along.
GAME_SECONDS = 60
BUSY_MS = 40
BUSY_EVERY_MS = 500
UNDERRUN_PRESS_EVERY = 1.5
HOLD_UP = """(() => {
  window.zodiHeldUp = 0;
  setInterval(() => {
    const end = performance.now() + %d;
    while (performance.now() < end);
    zodiHeldUp++;
  }, %d);
})()""" % (BUSY_MS, BUSY_EVERY_MS)
# A render quantum of Web Audio, in frames.
QUANTUM = 128

# Lighthouse's score moves with the machine's load: the median of a few runs.
LIGHTHOUSE_RUNS = 3
LIGHTHOUSE_METRICS = {"first_contentful_paint_ms": "first-contentful-paint",
                      "largest_contentful_paint_ms": "largest-contentful-paint",
                      "total_blocking_time_ms": "total-blocking-time",
                      "cumulative_layout_shift": "cumulative-layout-shift",
                      "speed_index_ms": "speed-index"}


def sizes(folder):
    """Each file's bytes: plain, gzipped as a static server does it on the fly (zlib's level 6),
    and the Brotli and gzip copies that the build puts beside it."""
    files = {}
    for name in page_files(folder):
        path = os.path.join(folder, name)
        with open(path, "rb") as f:
            data = f.read()
        files[name] = {"bytes": len(data), "gzipped": len(gzip.compress(data, compresslevel=6)),
                       "brotli_copy": os.path.getsize(path + ".br"),
                       "gzip_copy": os.path.getsize(path + ".gz")}
    return {"files": files,
            **{"total_" + kind: sum(f[kind] for f in files.values())
               for kind in ("bytes", "gzipped", "brotli_copy", "gzip_copy")}}


def one_load(folder):
    """Milliseconds from navigation to: the start button taking clicks, the click, the first
    frame on the canvas with something lit."""
    with Page("bench-load", folder=folder) as page:
        page.call("Page.addScriptToEvaluateOnNewDocument", source=WATCH_FRAMES)
        page.call("Page.navigate", url=page.url + "index.html")
        page.wait_for(lambda: page.evaluate("!!document.getElementById('start')"),
                      "the start button", interval=0.005)
        ready = page.evaluate("performance.now()")
        left, top, width, height = page.canvas_box()
        page.click_page(left + width / 2, top + height / 2)
        page.wait_for(lambda: page.evaluate("zodiFrames.firstLit !== null"), "the intro",
                      interval=0.02)
        clicked, lit = page.evaluate("[zodiFrames.clickedAt, zodiFrames.firstLit]")
        return {"ready_ms": ready, "clicked_ms": clicked, "first_intro_frame_ms": lit,
                "click_to_intro_ms": lit - clicked}


def frames_of_a_game(folder):
    """The times of the frames put on the canvas over PLAY_SECONDS of a game, the pointer over
    the sky."""
    with Page("bench-frames", folder=folder) as page:
        page.call("Page.addScriptToEvaluateOnNewDocument", source=WATCH_FRAMES)
        page.start()
        page.wait_for(lambda: page.evaluate("zodiFrames.firstLit !== null"), "the intro")
        page.key("Return")
        page.move(*screens.OUTSIDE_CAPTIONS)
        page.wait_for(lambda: screens.is_menu(page.picture()), "the menu")
        page.click(*screens.CAPTION_POINTS[0], hold=0.2)
        page.wait_for(lambda: screens.is_game(page.picture()), "the game")
        page.move(320, 150)
        # The first UFOs come some tenths of a second into the round: until then nothing moves,
        # and no frame has anything new to put on the canvas.
        navigate.wait_for_countdown(page, 1)
        start = page.evaluate("performance.now()")
        time.sleep(PLAY_SECONDS)
        end = page.evaluate("performance.now()")
        times = page.evaluate("zodiFrames.times.filter(t => t >= %f && t <= %f)" % (start, end))
        return times, (end - start) / 1000


# The frames a second in each engine: a game watched for ENGINE_SECONDS once its countdown has
# gone down once, so that UFOs fly and every frame has something new to put on the canvas.
FRAME_ENGINES = (("chromium", "Chromium (headless)", Page),
                 ("firefox", "Firefox (headless, WebDriver BiDi)", FirefoxPage),
                 ("webkit", "WebKitGTK (MiniBrowser on Xvfb, WebKitWebDriver)", WebKitPage))
ENGINE_SECONDS = 10

# The page's wake-ups, counted from now on: the timers it sets (with their delay and when each
# fired) and the messages it posts to itself.
WATCH_WAKES = """(() => {
  const wakes = window.zodiWakes = { timers: [], messages: 0 };
  const setTimer = window.setTimeout;
  window.setTimeout = function (callback, delay, ...rest) {
    const timer = [performance.now(), delay || 0, null];
    wakes.timers.push(timer);
    return setTimer.call(window, function (...args) {
      timer[2] = performance.now();
      return callback.apply(this, args);
    }, delay, ...rest);
  };
  const post = MessagePort.prototype.postMessage;
  MessagePort.prototype.postMessage = function (...args) {
    wakes.messages++;
    return post.apply(this, args);
  };
})()"""


def frames_in_an_engine(folder, engine):
    """A game in one engine, the pointer over the sky, watched over ENGINE_SECONDS: the frames
    put on the canvas, their intervals, and the page's wake-ups per frame (timers, messages, and
    how late the timers of no delay fired: a browser holds a timer set from a timer's callback
    five deep for at least 4 ms)."""
    name, label, page_class = engine
    with page_class("bench-frames-" + name, folder=folder) as page:
        page.open()
        # Before the start click, which loads the program.
        page.evaluate(WATCH_FRAMES + ";" + WATCH_WAKES + "; true")
        page.start_click()
        navigate.wait_for_named(page, "intro")
        navigate.leave_for_menu(page)
        navigate.choose_game(page)
        page.move(*AIM)
        navigate.wait_for_countdown(page, 1)
        start, timers_before, messages_before = page.evaluate(
            "[performance.now(), zodiWakes.timers.length, zodiWakes.messages]")
        time.sleep(ENGINE_SECONDS)
        end, messages_after = page.evaluate("[performance.now(), zodiWakes.messages]")
        times = page.evaluate("zodiFrames.times.filter(t => t >= %r && t <= %r)" % (start, end))
        timers = page.evaluate("zodiWakes.timers.slice(%d).filter(t => t[0] <= %r)" %
                               (timers_before, end))
        user_agent = page.evaluate("navigator.userAgent")
    intervals = [b - a for a, b in zip(times, times[1:])]
    seconds = (end - start) / 1000
    no_delay = [fired - set_at for set_at, delay, fired in timers
                if delay == 0 and fired is not None]
    return {
        "engine": label, "user_agent": user_agent, "seconds": seconds, "frames": len(times),
        "frames_per_second": len(times) / seconds,
        "interval_median_ms": statistics.median(intervals),
        "interval_p5_ms": percentile(intervals, 0.05),
        "interval_p95_ms": percentile(intervals, 0.95),
        "interval_p99_ms": percentile(intervals, 0.99),
        "interval_max_ms": max(intervals),
        "timers_per_frame": len(timers) / len(times),
        "messages_per_frame": (messages_after - messages_before) / len(times),
        "no_delay_timer_median_ms": statistics.median(no_delay) if no_delay else None,
        "load_average": os.getloadavg(),
    }


def frames_in_each_engine(folder):
    """frames_in_an_engine for Chromium, Firefox and WebKit, one after the other, by name."""
    return {engine[0]: frames_in_an_engine(folder, engine) for engine in FRAME_ENGINES}


def one_tap(folder):
    """On an emulated phone held sideways: milliseconds from navigation to the start button
    taking taps, the finger's touch on its middle (the page's touchstart), the click that the
    tap makes, and the first frame on the canvas with something lit; and from the touch to that
    frame."""
    with Page("bench-phone", folder=folder) as page:
        page.emulate_phone(*PHONE)
        page.call("Page.addScriptToEvaluateOnNewDocument", source=WATCH_FRAMES)
        page.call("Page.addScriptToEvaluateOnNewDocument", source=WATCH_PRESSES)
        page.call("Page.navigate", url=page.url + "index.html")
        page.wait_for(lambda: page.evaluate("!!document.getElementById('start')"),
                      "the start button", interval=0.005)
        ready = page.evaluate("performance.now()")
        x, y = page.evaluate("(() => { const r = document.getElementById('start')"
                             ".getBoundingClientRect(); return [r.x + r.width / 2, "
                             "r.y + r.height / 2]; })()")
        page.touch_page("touchStart", x, y)
        page.touch_page("touchEnd")
        page.wait_for(lambda: page.evaluate("zodiFrames.firstLit !== null"), "the intro",
                      interval=0.02)
        touched, clicked, lit = page.evaluate(
            "[zodiPresses.touchedAt, zodiFrames.clickedAt, zodiFrames.firstLit]")
        return {"ready_ms": ready, "touched_ms": touched, "clicked_ms": clicked,
                "first_intro_frame_ms": lit, "tap_to_intro_ms": lit - touched}


def noise_for_the_beam():
    """The white noise that bench/press_to_sound.py puts in the place of the beam's loop, made
    by its own function: the file's bytes, its lead (decoded frames before the noise starts) and
    its RMS level in 16-bit units."""
    # press_to_sound.py's module needs python3-xlib, which scripts/bench.sh installs.
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    from press_to_sound import make_noise
    with tempfile.TemporaryDirectory(prefix="zodi-web-noise-") as work:
        lead, rms = make_noise(work)
        with open(os.path.join(work, "bzzt.mp2"), "rb") as f:
            return f.read(), lead, rms


# The page's clock against the context's: the lower envelope of (page clock - context time) over
# the tap's messages within CLOCK_WINDOW_MS either side. The context's time as the page's thread
# reads it is that of the last quanta its audio thread handed over, which Firefox and WebKit
# hand over in bursts of several quanta: it is never ahead of the audio thread, often behind by
# up to a burst, and the freshest reading is the envelope's.
CLOCK_WINDOW_MS = 1000


def clock_offsets(quanta):
    """For each of the tap's quanta, the page's clock less the context's time (ms) at the
    freshest of the tap's messages within CLOCK_WINDOW_MS of its own."""
    messages = sorted({(now, now - current * 1000) for now, current, _, _ in quanta})
    envelope = {}
    first = 0
    for now, _ in messages:
        while messages[first][0] < now - CLOCK_WINDOW_MS:
            first += 1
        last = first
        best = messages[first][1]
        while last < len(messages) and messages[last][0] <= now + CLOCK_WINDOW_MS:
            best = min(best, messages[last][1])
            last += 1
        envelope[now] = best
    return [envelope[now] for now, _, _, _ in quanta]


def chunk_times(quanta, rate, device_ms):
    """Each noted chunk of the worklet's output as (quantum, energy, leaving ms): its first
    sample's context time on the page's clock (clock_offsets), plus the device's latencies."""
    chunks = []
    for index, ((_, _, rendered, energies), offset) in enumerate(zip(quanta,
                                                                      clock_offsets(quanta))):
        for k, energy in enumerate(energies):
            chunks.append((index, energy, (rendered + k * CHUNK / rate) * 1000 + offset +
                           device_ms))
    return chunks


def sound_onset(quanta, chunks, pressed, expected_energy):
    """The first chunk of the beam's noise after a press at `pressed` (the page's clock), as an
    index into `chunks`, or None. Looked for in the quanta from EARLY_MS before the press."""
    before = [energy for index, energy, _ in chunks
              if pressed - EARLY_MS - BASELINE_MS <= quanta[index][0] < pressed - EARLY_MS]
    if not before:
        return None
    threshold = max(statistics.median(before) * ONSET_RATIO, expected_energy / 10)
    for at, (index, energy, _) in enumerate(chunks):
        came = quanta[index][0]
        if came < pressed - EARLY_MS:
            continue
        if came > pressed + ONSET_TIMEOUT_MS:
            return None
        if energy > threshold:
            return at
    return None


def clock_spread(quanta):
    """How far the page's clock against the context's (clock_offsets) moved over the tap's
    quanta: the 5th to 95th percentile, in ms."""
    offsets = sorted(clock_offsets(quanta))
    return percentile(offsets, 0.95) - percentile(offsets, 0.05)


def clock_lag(quanta):
    """How far behind its freshest the context's time was when the page read it at the tap's
    messages: the median and the most, in ms."""
    lags = [now - current * 1000 - offset
            for (now, current, _, _), offset in zip(quanta, clock_offsets(quanta))]
    return {"median": statistics.median(lags), "max": max(lags)}


def untrusted_tap(quanta, rate):
    """Why the tap's quanta cannot be trusted to time the sound, or None: a quantum missed (the
    tap's context times are not one quantum apart), or the page's clock against the context's
    (at its freshest) moving by more than a quantum and a half over the presses: the two clocks
    do not keep the same time."""
    step = QUANTUM / rate
    gaps = [b[2] - a[2] for a, b in zip(quanta, quanta[1:]) if abs(b[2] - a[2] - step) > 1e-6]
    if gaps:
        return "%d quanta of the tap not one after another (%s s)" % (len(gaps), gaps[:5])
    spread = clock_spread(quanta)
    if spread > 1.5 * step * 1000:
        return "the page's clock against the context's moved by %.1f ms" % spread
    return None


# The worklet's underruns so far, and its quiet gaps (quanta it could not fill after silence),
# noted at each step of press_to_sound's way to the game.
UNDERRUNS_SO_FAR = "[zodiAudio.underruns, zodiAudio.quietGaps]"
# The page's clock against the host's: the tightest of HOST_CLOCK_READS readings of
# performance.now() between two readings of the host's clock.
HOST_CLOCK_READS = 20
# The page's clock in Firefox and WebKit moves in whole milliseconds.
PAGE_CLOCK_STEP_MS = 1.0


def record_the_sink(page):
    """A recording of what the engine's sound server plays, each read stamped with the host's
    clock, as bench/press_to_sound.py records the native game's."""
    from press_to_sound import RecordedServer as TimedRecording
    recording = TimedRecording(page.sound.folder)
    recording.record()
    return recording


def host_clock(page):
    """The host's monotonic clock (ns) at the page's clock's zero, and how far off it may be
    (ms): half the shortest round trip of a reading of the page's clock."""
    best = None
    for _ in range(HOST_CLOCK_READS):
        before = time.monotonic_ns()
        now = page.evaluate("performance.now()")
        after = time.monotonic_ns()
        if best is None or after - before < best[1]:
            best = ((before + after) / 2 - now * 1e6, after - before)
    return {"zero_ns": best[0], "within_ms": best[1] / 2e6 + PAGE_CLOCK_STEP_MS}


def heard_at_the_server(recording, stream, clocks, pressed, sent, lead, noise_rms):
    """From each press (its DOM timeStamp, on the host's clock by `clocks`, read before and
    after the presses) to the beam's noise in the recording of the engine's sound server,
    found and timed as bench/press_to_sound.py finds and times it; and from the moment each
    press was sent (`sent`, the host's clock before the driver's input action) to the DOM's
    press. With why it cannot be trusted, or None."""
    from press_to_sound import WINDOW, recording_timeline, sound_onset as recorded_onset
    left, right = recording.frames()
    if not left:
        return {"untrusted": "nothing recorded"}
    mono, frame_at, time_of = recording_timeline(recording, left, right)

    zero = statistics.mean(c["zero_ns"] for c in clocks)
    expected = 2 * WINDOW * noise_rms * noise_rms
    per_press = []
    for dom_ms, sent_ns in zip(pressed, sent):
        at_ns = zero + dom_ms * 1e6
        at = frame_at(at_ns, recording.offset_ns(frame_at(at_ns)))
        onset = recorded_onset(mono, at - int(EARLY_MS * AUDIO_RATE / 1000), expected)
        per_press.append({
            "delivered_ms": (at_ns - sent_ns) / 1e6,
            "sound_ms": None if onset is None else (time_of(onset - lead) - at_ns) / 1e6})
    first, end = frame_at(zero + pressed[0] * 1e6), frame_at(zero + pressed[-1] * 1e6)
    jumps = recording.offset_jumps(max(0, first), min(len(left), end))
    moved = abs(clocks[1]["zero_ns"] - clocks[0]["zero_ns"]) / 1e6
    within = clocks[0]["within_ms"] + clocks[1]["within_ms"]
    measured = [p["sound_ms"] for p in per_press if p["sound_ms"] is not None]
    early = [s for s in measured if s < 0]
    why = []
    if len(measured) < MIN_MEASURED or early:
        why.append("%d of %d presses heard (need %d), %d before its press" % (
            len(measured), len(per_press), MIN_MEASURED, len(early)))
    if moved > within:
        why.append("the page's clock against the host's moved by %.1f ms (within %.1f ms)" %
                   (moved, within))
    if jumps:
        why.append("the recording's clock jumped %d times (%s)" % (len(jumps), jumps[:3]))
    result = {"per_press": per_press, "measured": len(measured), "stream": stream,
              "page_clock_within_ms": max(c["within_ms"] for c in clocks),
              "page_clock_moved_ms": moved, "untrusted": "; ".join(why) or None}
    for key in ("sound_ms", "delivered_ms"):
        values = [p[key] for p in per_press if p[key] is not None]
        if values:
            result[key] = {"median": statistics.median(values), "min": min(values),
                           "max": max(values), "p90": percentile(values, 0.9)}
    return result


def press_to_sound(folder, engine=None):
    """From a press of the mouse button over the sky in a game to the beam's first sample
    leaving the page's audio graph. The beam's loop, bzzt.mp2, is swapped in the page's file
    system before main for the loud white noise of bench/press_to_sound.py, so that its onset
    stands clear of the music. PRESSES presses of PRESS_SECONDS, PRESS_SPACING apart (plus up to
    PRESS_SPREAD). Press: the DOM event's timeStamp (pointerdown or mousedown, whichever is
    earlier). Sound: a tap (web_page.TAP_WORKLET) between the game's audio worklet and the
    context's destination notes each render quantum's context time and the high-frequency energy
    of its output in chunks of CHUNK samples; a chunk is rendered at the page's clock when the
    context's time of its first sample + the page's clock less the context's time at the freshest
    of the tap's messages within CLOCK_WINDOW_MS (clock_offsets), and leaves the graph the
    device's baseLatency + outputLatency later. The noise's own
    lead of decoded frames is taken off. For each press also the page's part (press to the onset
    rendered), the device's part (the rest), and the first frame put on the canvas after the
    press; and the worklet's underruns over the presses. In headless Chromium, or in another
    engine (a name of web_engines.ENGINES), whose watchers go in once the page has loaded; there
    the engine's sound server is recorded too, for each press's sound as the server has it
    (heard_at_the_server). With the worklet's underruns so far at each step of the way."""
    noise, lead, noise_rms = noise_for_the_beam()
    # A chunk's high-frequency energy as the mix plays the noise at full volume, in the floats
    # of Web Audio: white noise's first differences carry twice its power.
    expected_energy = 2 * CHUNK * (noise_rms / 32768) ** 2
    if engine is None:
        page = Page("bench-press-to-sound", folder=folder)
        page.call("Page.addScriptToEvaluateOnNewDocument", source=WATCH_FRAMES)
        page.call("Page.addScriptToEvaluateOnNewDocument", source=WATCH_PRESSES)
    else:
        page = ENGINES[engine]("bench-press-to-sound", folder=folder)
    recording = None
    stages = {}
    with page:
        if engine is not None:
            recording = record_the_sink(page)
        page.open()
        if engine is not None:
            page.evaluate(WATCH_FRAMES)
            page.evaluate(WATCH_PRESSES)
        page.evaluate(PUT_NOISE % base64.b64encode(noise).decode())
        page.start_click()
        navigate.wait_for_named(page, "intro")
        stages["intro"] = page.evaluate(UNDERRUNS_SO_FAR)
        navigate.leave_for_menu(page)
        stages["menu"] = page.evaluate(UNDERRUNS_SO_FAR)
        navigate.choose_game(page)
        stages["game"] = page.evaluate(UNDERRUNS_SO_FAR)
        if page.evaluate("FS.readFile('/bzzt.mp2').length") != len(noise):
            raise RuntimeError("the page's bzzt.mp2 is not the noise")
        page.wait_for(lambda: page.evaluate("zodiAudio.context.state") == "running",
                      "the audio context running")
        if not page.evaluate("!!zodiAudio.node"):
            raise RuntimeError("the page plays its sound through SDL, not its audio worklet")
        page.evaluate(tap_worklet(CHUNK, keep=True))
        stages["tap"] = page.evaluate(UNDERRUNS_SO_FAR)
        page.move(*AIM)
        navigate.wait_for_full_energy(page)
        # The game's start sound (a voice, 1.9 s, with a hiss of its own) has played out.
        navigate.wait_for_countdown(page, START_SOUND_SECONDS)
        # A baseline of sound before the first press.
        page.wait_for(lambda: page.evaluate("zodiTap.quanta.length") * QUANTUM * 1000 /
                      AUDIO_RATE > 2 * BASELINE_MS, "the sound noted")
        page.evaluate("zodiPresses.pointerdown.length = zodiPresses.mousedown.length = 0")
        underruns_before, late_before = page.evaluate("[zodiAudio.underruns, zodiAudio.late]")
        stages["presses"] = page.evaluate(UNDERRUNS_SO_FAR)
        clocks = [host_clock(page)]
        sent = []
        spread = random.Random(1)
        next_press = time.monotonic()
        for _ in range(PRESSES):
            while time.monotonic() < next_press:
                time.sleep(0.005)
            next_press += PRESS_SPACING + spread.uniform(0, PRESS_SPREAD)
            sent.append(time.monotonic_ns())
            page.hold(PRESS_SECONDS)
        last = page.evaluate("performance.now()")
        page.wait_for(lambda: page.evaluate("zodiTap.quanta.at(-1)[0]") >
                      last + ONSET_TIMEOUT_MS, "the sound after the last press")
        underruns, late, late_frames = page.evaluate(
            "[zodiAudio.underruns, zodiAudio.late, zodiAudio.lateFrames]")
        underruns -= underruns_before
        late_visit = late
        late -= late_before
        downs = page.evaluate("[zodiPresses.pointerdown, zodiPresses.mousedown]")
        quanta = page.evaluate("zodiTap.quanta")
        frames = page.evaluate("zodiFrames.times")
        context = page.evaluate(
            "(() => { const c = zodiAudio.context; return { sample_rate: c.sampleRate, "
            "base_latency_ms: c.baseLatency * 1000, output_latency_ms: c.outputLatency * 1000 "
            "}; })()")
        if recording is not None:
            clocks.append(host_clock(page))
            # The sound after the last press has reached the server.
            time.sleep(ONSET_TIMEOUT_MS / 1000)
            stream = recording.stream_latency()
            recording.stop()

    if len(downs[0]) != PRESSES or len(downs[1]) != PRESSES:
        raise RuntimeError("%d presses given, the page saw %d pointerdown and %d mousedown" %
                           (PRESSES, len(downs[0]), len(downs[1])))
    rate = context["sample_rate"]
    device_ms = context["base_latency_ms"] + context["output_latency_ms"]
    lead_ms = lead * 1000 / AUDIO_RATE
    chunks = chunk_times(quanta, rate, device_ms)
    rendered = chunk_times(quanta, rate, 0)
    per_press = []
    for pointer, mouse in zip(*downs):
        pressed = min(pointer, mouse)
        figures = {"pressed_ms": pressed, "sound_ms": None, "page_ms": None, "graph_ms": None,
                   "frame_ms": next((t - pressed for t in frames if t >= pressed), None)}
        at = sound_onset(quanta, chunks, pressed, expected_energy)
        if at is not None:
            _, _, leaving = chunks[at]
            figures["sound_ms"] = leaving - lead_ms - pressed
            figures["page_ms"] = rendered[at][2] - lead_ms - pressed
            figures["graph_ms"] = figures["sound_ms"] - figures["page_ms"]
        per_press.append(figures)

    # The tap's messages over the presses (reading the canvas before them holds up the page's
    # thread, and the messages with it).
    over = sorted({q[0] for q in quanta if downs[0][0] - EARLY_MS - BASELINE_MS <= q[0] <= last})
    intervals = [b - a for a, b in zip(over, over[1:])]
    measured = [p for p in per_press if p["sound_ms"] is not None]
    result = {
        "presses": PRESSES, "measured": len(measured), "press_seconds": PRESS_SECONDS,
        "press_spacing_seconds": PRESS_SPACING, "chunk_frames": CHUNK,
        "noise_lead_frames": lead, **context, "device_ms": device_ms,
        "quantum_frames": QUANTUM, "queued_ahead_ms": 100,
        "tap_message_interval_median_ms": statistics.median(intervals),
        "tap_message_interval_max_ms": max(intervals),
        "underruns": underruns, "late": late, "late_visit": late_visit,
        "late_frames_max": late_frames,
        "clock_spread_ms": clock_spread(quanta), "context_time_lag_ms": clock_lag(quanta),
        "untrusted": untrusted_tap(quanta, rate), "underruns_by_stage": stages,
        "per_press": per_press,
    }
    for key in ("sound_ms", "page_ms", "graph_ms", "frame_ms"):
        values = [p[key] for p in measured if p[key] is not None]
        if values:
            result[key] = {"median": statistics.median(values), "min": min(values),
                           "max": max(values), "p90": percentile(values, 0.9)}
    if recording is not None:
        result["heard"] = heard_at_the_server(recording, stream, clocks,
                                              [min(p, m) for p, m in zip(*downs)], sent, lead,
                                              noise_rms)
    return result


def underruns_over_a_game(folder, held_up):
    """The worklet's underruns (render quanta it could not fill) over a whole game of
    GAME_SECONDS and its final score, a press over the sky every UNDERRUN_PRESS_EVERY seconds;
    with `held_up`, the page's main thread busy for BUSY_MS every BUSY_EVERY_MS meanwhile. With
    the quanta the worklet played, and how often the main thread was held up."""
    with Page("bench-underruns", folder=folder) as page:
        page.start()
        navigate.wait_for_named(page, "intro")
        navigate.leave_for_menu(page)
        since = len(page.screens_named())
        navigate.choose_game(page)
        page.wait_for(lambda: page.evaluate("zodiAudio.context.state") == "running",
                      "the audio context running")
        if not page.evaluate("!!zodiAudio.node"):
            raise RuntimeError("the page plays its sound through SDL, not its audio worklet")
        page.move(*AIM)
        if held_up:
            page.evaluate(HOLD_UP)
        before = page.evaluate("[zodiAudio.underruns, zodiAudio.played]")
        start = time.monotonic()
        # Until the game hands back to the menu after its minute and its score.
        while page.screens_named()[since:].count("menu") == 0:
            if time.monotonic() - start > GAME_SECONDS + 30:
                raise RuntimeError("the game did not end after %d s" % GAME_SECONDS)
            page.hold(PRESS_SECONDS)
            time.sleep(UNDERRUN_PRESS_EVERY - PRESS_SECONDS)
        after = page.evaluate("[zodiAudio.underruns, zodiAudio.played]")
        seconds = time.monotonic() - start
        held = page.evaluate("window.zodiHeldUp || 0")
    if held_up and held < 0.8 * seconds * 1000 / BUSY_EVERY_MS:
        raise RuntimeError("the main thread was held up %d times in %.0f s" % (held, seconds))
    played = after[1] - before[1]
    if played < 0.9 * seconds * AUDIO_RATE:
        raise RuntimeError("the worklet played %.1f s of sound in %.1f s" %
                           (played / AUDIO_RATE, seconds))
    return {"seconds": seconds, "underruns": after[0] - before[0], "played_frames": played,
            "held_up": held, "busy_ms": BUSY_MS if held_up else 0,
            "busy_every_ms": BUSY_EVERY_MS if held_up else None}


def lighthouse_run(cli, url, work):
    """One Lighthouse run of the performance category on its default preset: its report."""
    report = os.path.join(work, "report.json")
    subprocess.run(
        ["node", cli, url, "--only-categories=performance", "--quiet",
         "--chrome-flags=--headless=new --no-sandbox --user-data-dir=" +
         tempfile.mkdtemp(prefix="profile-", dir=work), "--output=json",
         "--output-path=" + report],
        env=dict(os.environ, CHROME_PATH=shutil.which("chromium")), check=True, timeout=300)
    with open(report) as f:
        return json.load(f)


def lighthouse(folder):
    """Lighthouse's performance score (0 to 100) of the page on its default preset (a phone on
    a slow network with a slow CPU, simulated from one unthrottled load), each of
    LIGHTHOUSE_RUNS runs in a fresh profile; the run of the median score with its main metrics.
    Or a note of why there is none."""
    cli = os.environ.get("ZODI_LIGHTHOUSE")
    if not cli or not os.path.exists(cli):
        return {"note": "no Lighthouse at ZODI_LIGHTHOUSE (%s): scripts/web.sh --test fetches "
                        "it" % (cli or "unset")}
    handler = functools.partial(QuietHandler, directory=os.path.abspath(folder))
    server = QuietServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    try:
        with tempfile.TemporaryDirectory(prefix="zodi-lighthouse-") as work:
            url = "http://127.0.0.1:%d/" % server.server_address[1]
            reports = [lighthouse_run(cli, url, work) for _ in range(LIGHTHOUSE_RUNS)]
    finally:
        server.shutdown()
        server.server_close()
    reports.sort(key=lambda r: r["categories"]["performance"]["score"])
    result = reports[len(reports) // 2]
    settings = result["configSettings"]
    throttling = settings["throttling"]
    figures = {"version": result["lighthouseVersion"],
               "score": 100 * result["categories"]["performance"]["score"],
               "scores": [100 * r["categories"]["performance"]["score"] for r in reports],
               "form_factor": settings["formFactor"],
               "throttling_method": settings["throttlingMethod"],
               "rtt_ms": throttling["rttMs"], "throughput_kbps": throttling["throughputKbps"],
               "cpu_slowdown": throttling["cpuSlowdownMultiplier"]}
    for key, audit in LIGHTHOUSE_METRICS.items():
        figures[key] = result["audits"][audit]["numericValue"]
    return figures


def refusal(sound):
    """Why a run of press_to_sound gives no figure to trust, or None."""
    early = [p for p in sound["per_press"] if p["sound_ms"] is not None and p["sound_ms"] < 0]
    if early or sound["measured"] < MIN_MEASURED or sound["untrusted"]:
        return "%d of %d presses showed the beam's sound (need %d), %d before its press%s" % (
            sound["measured"], sound["presses"], MIN_MEASURED, len(early),
            "; " + sound["untrusted"] if sound["untrusted"] else "")
    return None


def press_to_sound_elsewhere(folder, engine):
    """press_to_sound in another engine, with why its figure on the page's clocks cannot be
    trusted there ("refused", or None), and its figure heard at the sound server ("heard", with
    its own "untrusted")."""
    try:
        sound = press_to_sound(folder, engine)
    except RuntimeError as error:
        return {"refused": str(error)}
    return {"refused": refusal(sound), **sound}


def percentile(values, share):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(share * len(ordered)))]


def main():
    folder, output = sys.argv[1], sys.argv[2]
    if sys.argv[3:] == ["press-to-sound"]:
        return press_to_sound_alone(folder, output)
    figures = {"sizes": sizes(folder)}
    loads = [one_load(folder) for _ in range(LOADS)]
    figures["loads"] = loads
    figures["load_median"] = {key: statistics.median(load[key] for load in loads)
                              for key in loads[0]}
    taps = [one_tap(folder) for _ in range(LOADS)]
    figures["phone"] = {"width": PHONE[0], "height": PHONE[1], "taps": taps,
                        "median": {key: statistics.median(tap[key] for tap in taps)
                                   for key in taps[0]}}
    times, seconds = frames_of_a_game(folder)
    intervals = [b - a for a, b in zip(times, times[1:])]
    figures["game"] = {
        "seconds": seconds,
        "frames": len(times),
        "frames_per_second": len(times) / seconds,
        "interval_median_ms": statistics.median(intervals),
        "interval_p5_ms": percentile(intervals, 0.05),
        "interval_p95_ms": percentile(intervals, 0.95),
        "interval_p99_ms": percentile(intervals, 0.99),
    }
    figures["engines"] = frames_in_each_engine(folder)
    sound = figures["press_to_sound"] = press_to_sound(folder)
    why = refusal(sound)
    if why:
        print(json.dumps(sound, indent=2))
        sys.exit("web_figures: " + why)
    figures["underruns"] = {"game": underruns_over_a_game(folder, False),
                            "held_up": underruns_over_a_game(folder, True)}
    # The same presses in Firefox and WebKit (tests/e2e/web_engines.py): on the page's clocks, and
    # as their sound servers hear them.
    figures["press_to_sound_engines"] = {engine: press_to_sound_elsewhere(folder, engine)
                                         for engine in ENGINES}
    figures["lighthouse"] = lighthouse(folder)
    with open(output, "w") as f:
        json.dump(figures, f, indent=2)
    print(json.dumps({"total_gzipped": figures["sizes"]["total_gzipped"],
                      "load_median": figures["load_median"],
                      "phone_median": figures["phone"]["median"], "game": figures["game"],
                      "engines": figures["engines"],
                      "press_to_sound": {key: sound[key] for key in sound
                                         if key != "per_press"},
                      "underruns": figures["underruns"],
                      "press_to_sound_engines": engines_summary(
                          figures["press_to_sound_engines"]),
                      "lighthouse": figures["lighthouse"]}, indent=2))


def engines_summary(engines):
    """press_to_sound_elsewhere's figures by engine, without the presses one by one."""
    return {engine: {**{key: sound[key] for key in sound if key not in ("per_press", "heard")},
                     "heard": {key: value for key, value in sound.get("heard", {}).items()
                               if key != "per_press"}}
            for engine, sound in engines.items()}


def press_to_sound_alone(folder, output):
    """The press to sound of each engine alone, into OUTPUT_JSON, with the machine's load."""
    sound = press_to_sound(folder)
    figures = {"load_average_before": os.getloadavg(), "press_to_sound": sound,
               "press_to_sound_engines": {engine: press_to_sound_elsewhere(folder, engine)
                                          for engine in ENGINES},
               "load_average_after": os.getloadavg()}
    with open(output, "w") as f:
        json.dump(figures, f, indent=2)
    print(json.dumps({"press_to_sound": {key: sound[key] for key in sound
                                         if key != "per_press"},
                      "press_to_sound_engines": engines_summary(
                          figures["press_to_sound_engines"]),
                      "load_average": [figures["load_average_before"],
                                       figures["load_average_after"]]}, indent=2))
    why = refusal(sound)
    if why:
        sys.exit("web_figures: " + why)


if __name__ == "__main__":
    main()
