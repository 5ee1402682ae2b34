"""Writes docs/PERFORMANCE.md from the results of scripts/bench.sh: the frame and load
benchmarks (frames.json), the sound benchmarks (sound.json), the whole-process figures and the
side-by-side figures with the peers (session.json), the press-to-sound latency
(press_to_sound.json), the browser build's figures (web.json), with the notes of bench/PERFORMANCE_NOTES.md.
Each section that judges a goal marks it on the page as it does; the page's top then has a table
of every goal marked, with the same figure and verdict, linked to the heading it is judged under.

Usage: write_report.py RESULTS_FOLDER OUTPUT_MARKDOWN"""

import datetime
import json
import os
import platform
import re
import sys


def medians(path):
    """Median real and CPU time of each benchmark, in nanoseconds, by name."""
    with open(path) as f:
        report = json.load(f)
    scale = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}
    found = {}
    plain = {}
    for run in report["benchmarks"]:
        if run.get("error_occurred"):
            continue
        name = run["run_name"] if "run_name" in run else run["name"]
        name = re.sub(r"/(real_time|manual_time|iterations:\d+)", "", name)
        unit = scale[run.get("time_unit", "ns")]
        times = (run["real_time"] * unit, run["cpu_time"] * unit)
        if run.get("aggregate_name") == "median":
            found[name] = times
        elif run.get("run_type", "iteration") == "iteration":
            plain.setdefault(name, times)
    plain.update(found)
    return plain, report.get("context", {})


def cpu_model():
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return platform.processor() or "unknown"


def us(ns):
    return "%.1f µs" % (ns / 1e3)


def ms(ns):
    return "%.1f ms" % (ns / 1e6)


def verdict(met):
    return "met" if met else "**missed**"


def anchor(heading):
    """The link to a heading of the page, as GitHub makes it."""
    return "#" + re.sub(r"[^\w\- ]", "", heading.lower()).replace(" ", "-")


class Page:
    """The page's lines, and every goal its sections judge, with the heading it is judged
    under."""

    def __init__(self):
        self.lines = []
        self.goals = []
        self.section = self.heading = None

    def out(self, line):
        first = line.split("\n", 1)[0]
        if first.startswith("## "):
            self.section = self.heading = first[3:]
        elif first.startswith("### "):
            self.heading = first[4:]
        self.lines.append(line)

    def mark(self, goal, measured, met):
        """Notes the goal, its measured figure and whether it is met for the table at the
        page's top; returns the verdict, for the section's own line."""
        self.goals.append((goal, measured, met, self.section, anchor(self.heading)))
        return verdict(met)

    def goals_at_a_glance(self, at):
        """Puts the table of every goal marked at line `at`."""
        if not self.goals:
            return
        table = ["## Every goal at a glance", "",
                 "The figures of this page's run, each against its goal; the sections below "
                 "say how each is measured.", "",
                 "| Goal | Measured | | Section |", "|---|---:|---|---|"]
        for goal, measured, met, section, link in self.goals:
            table.append("| %s | %s | %s | [%s](%s) |" % (goal, measured, verdict(met), section,
                                                         link))
        table.append("")
        self.lines[at:at] = table


# The side-by-side table: label, figure, how it is printed.
SIDE_BY_SIDE_ROWS = [
    ("CPU playing, % of a core", "cpu_playing_percent", "%.2f"),
    ("CPU idle at the menu/title, % of a core", "cpu_idle_percent", "%.2f"),
    ("frames presented per second, playing", "presents_per_second", "%.1f"),
    ("interval between presents, median, ms", "interval_p50_ms", "%.2f"),
    ("interval between presents, p99, ms", "interval_p99_ms", "%.2f"),
    ("first drawing on screen after start, ms", "first_frame_ms", "%.1f"),
    ("peak RSS, MB", "peak_resident_mb", "%.1f"),
]
PROBE_FIGURES = ("presents_per_second", "interval_p50_ms", "interval_p99_ms", "first_frame_ms")

# The peers as the table names them.
PEER_LABELS = {"ours": "ours", "xbill": "xbill", "alex4": "alex4 (same graphics library)",
               "kobodeluxe": "kobodeluxe", "bugsquish": "bugsquish (mouse game)"}


def side_by_side_figures(game):
    figures = dict(game["median"])
    if "peak_resident_kb" in figures:
        figures["peak_resident_mb"] = figures["peak_resident_kb"] / 1024
    return figures


def side_by_side_section(out, mark, side):
    """The table of our game beside the peers, with each peer's figure as a ratio to ours, and
    what could not be measured."""
    games = side["games"]
    ours = side_by_side_figures(games[0])
    out("## Beside the peers")
    out("")
    out("Our game and four Debian arcade games a player might pick instead, measured in the "
        "same run under the same conditions, in turns: each on its own fresh 640x480x24 Xvfb "
        "(-noreset), SDL's disk audio driver writing to /dev/null, a fresh home folder. %d runs "
        "each; the figures are medians over the runs that reached a game; a peer's figure "
        "divided by ours is in brackets." % len(games[0]["runs"]))
    out("")
    out("- CPU: the process's user and system time, all threads, from /proc/PID/stat, over "
        "%.0f s of a game and %.0f s at its menu or title with the pointer still and nothing "
        "pressed. Ours plays in its normal full-screen window on a 640x480 screen." %
        (side["play_seconds"], side["idle_seconds"]))
    out("- Playing: ours, xbill, kobodeluxe and bugsquish with the pointer sweeping the play "
        "area and the button pressed in bursts (%.2f s down, %.2f s up); alex4, a keyboard "
        "game, running left and right with the arrow keys, shooting in the same bursts and "
        "jumping every third burst." % (0.25, 0.35))
    out("- Presents and first drawing: `bench/first_frame_probe.c`, preloaded, notes each "
        "picture the game sends with XShmPutImage or XPutImage; puts less than 1 ms apart are "
        "one present. The first drawing is the first put of at least 640x480 pixels that is "
        "not all black, from starting the process. xbill and kobodeluxe are installed setgid, "
        "which makes the loader ignore a preloaded library: a plain copy of each runs instead.")
    out("- Sound: ours, kobodeluxe and bugsquish mix on SDL's disk driver. xbill has no sound; "
        "alex4 plays through its graphics library's own sound drivers, which find no sound "
        "device on this machine, so it runs silent.")
    out("- Peak RSS: VmHWM at the end of the run (after the game).")
    out("")
    out("| | %s |" % " | ".join(PEER_LABELS.get(g["name"], g["name"]) for g in games))
    out("|---|%s" % ("---:|" * len(games)))
    for label, key, form in SIDE_BY_SIDE_ROWS:
        cells = []
        for game in games:
            figures = side_by_side_figures(game)
            if not figures.get("runs_played"):
                cells.append("no game reached")
            elif key in PROBE_FIGURES and game.get("probe_note"):
                cells.append("not measured¹")
            elif key not in figures:
                cells.append("not measured")
            elif game is games[0] or not ours.get(key):
                cells.append(form % figures[key])
            else:
                cells.append((form + " (%.2f)") % (figures[key], figures[key] / ours[key]))
        out("| %s | %s |" % (label, " | ".join(cells)))
    out("| runs that reached a game | %s |" %
        " | ".join("%d of %d" % (g["median"]["runs_played"], g["median"]["runs"]) for g in games))
    out("")
    for game in games:
        if game.get("probe_note"):
            out("¹ %s: %s; its presents and first drawing cannot be counted the same way." %
                (game["name"], game["probe_note"]))
    out("")
    out("What the probe counts differs by the way each game reaches the screen: kobodeluxe and "
        "bugsquish (SDL 1.2) and ours (SDL2) put their window's picture; alex4's graphics "
        "library puts its screen from its own thread whenever the game has drawn to it, so "
        "its presents are its frames as that library sends them.")
    out("")
    out("Frames drawn against frames presented: not given. The game draws each frame into its "
        "own memory back buffer; a frame that is drawn and then found unchanged, or not "
        "drawn at all, sends nothing to the X server, so from outside only the presents can "
        "be counted.")
    for game in games:
        failures = [r["failure"] for r in game["runs"] if r.get("failure")]
        missed = [r for r in game["runs"] if not r.get("playing") and not r.get("failure")]
        if failures:
            out("")
            out("%s: %d run(s) failed: %s" % (game["name"], len(failures), failures[0]))
        if missed:
            out("")
            out("%s: in %d run(s) no game was showing at the end of the play window (checked "
                "from a screenshot: never started, or already over); those runs are not counted; "
                "the screenshots are in build-bench/results/shots/." % (game["name"], len(missed)))
    out("")
    kobo = [side_by_side_figures(g) for g in games if g["name"] == "kobodeluxe"]
    goals_section(out, mark, ours, kobo[0] if kobo else {},
                  side.get("floor_first_frame_ms") or {})


def goals_section(out, mark, ours, kobo, floor):
    """The goals of the side-by-side comparison, each marked from the figures above."""

    def figure(key, form):
        return form % ours[key] if key in ours else "not measured"

    def met(goal, unit, condition, key, form):
        """The verdict of the goal on ours[key], marked with its figure (and its unit)."""
        return mark(goal, figure(key, form) + unit if key in ours else "not measured",
                    key in ours and condition())

    out("### Goals")
    out("")
    out("| Goal | Measured | |")
    out("|---|---:|---|")
    playing = ours.get("cpu_playing_percent")
    kobo_playing = kobo.get("cpu_playing_percent")
    out("| CPU playing under 1.75 %% of a core | %s %% | %s |" %
        (figure("cpu_playing_percent", "%.2f"),
         met("CPU playing under 1.75 % of a core", " %", lambda: playing < 1.75,
             "cpu_playing_percent", "%.2f")))
    kobo_figure = "%.2f %%" % kobo_playing if kobo_playing is not None else "not measured"
    out("| CPU playing under kobodeluxe's in the same run (%s) | %s %% | %s |" %
        (kobo_figure, figure("cpu_playing_percent", "%.2f"),
         met("CPU playing under kobodeluxe's in the same run (%s)" % kobo_figure, " %",
             lambda: kobo_playing is not None and playing < kobo_playing,
             "cpu_playing_percent", "%.2f")))
    out("| Menu idle under 1 %% of a core | %s %% | %s |" %
        (figure("cpu_idle_percent", "%.2f"),
         met("Menu idle under 1 % of a core", " %", lambda: ours["cpu_idle_percent"] < 1,
             "cpu_idle_percent", "%.2f")))
    out("| 100 presents a second while playing (99.5 or more over the window) | %s | %s |" %
        (figure("presents_per_second", "%.1f"),
         met("100 presents a second while playing (99.5 or more)", "",
             lambda: ours["presents_per_second"] >= 99.5, "presents_per_second", "%.1f")))
    out("| p99 interval between presents at most 10.5 ms | %s ms | %s |" %
        (figure("interval_p99_ms", "%.2f"),
         met("p99 interval between presents at most 10.5 ms", " ms",
             lambda: ours["interval_p99_ms"] <= 10.5, "interval_p99_ms", "%.2f")))
    out("| First full-size frame on screen under 30 ms from process start | %s ms | %s |" %
        (figure("first_frame_ms", "%.1f"),
         met("First full-size frame on screen under 30 ms", " ms",
             lambda: ours["first_frame_ms"] < 30, "first_frame_ms", "%.1f")))
    out("")
    if floor.get("median") is not None:
        out("The start-up floor, measured in the same turns: `bench/sdl_floor.c`, a program that "
            "only starts SDL's video as the game does, opens a 640x480 window and shows one "
            "frame, puts its first frame on screen after **%.1f ms** (median of %s). Whatever "
            "the game does before its first frame (its own libraries, the graphics and sound "
            "libraries' start, the first picture's load) comes on top of that." %
            (floor["median"], ", ".join("%.1f" % ms for ms in floor["runs"])))
        out("")


def device_buffer_frames():
    """The sound device's buffer in frames, as the source sets it; None if it cannot be read."""
    source = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src", "shell",
                          "sound", "sound.cpp")
    try:
        with open(source) as f:
            found = re.search(r"device_buffer_frames\s*=\s*(\d+)", f.read())
    except OSError:
        return None
    return int(found.group(1)) if found else None


def press_to_sound_section(out, mark, press, session):
    """Press-to-sound and press-to-picture latency, their goals, and the CPU they cost."""
    frames = device_buffer_frames()
    out("## From a press to its sound")
    out("")
    out("`bench/press_to_sound.py`: the game on a 640x480x24 Xvfb, playing through a PulseAudio "
        "server of its own with a null sink (SDL's pulseaudio driver), the sink's monitor "
        "recorded with parec at 1 ms latency. The beam's sound is swapped for white noise, "
        "encoded as the generator encodes its sounds, so that its onset stands clear of the "
        "music, which plays on. In a game the mouse button is pressed %d times through the "
        "X server's XTEST extension, %.2f s each, %.2f s apart or a little more, the pointer "
        "over the sky. Press: the clock once the server has taken the press. Picture: the "
        "first of quick polls (XGetImage, about every 0.5 ms) of two strips of sky that show "
        "the beam's colours in both. Sound: the first rise of the noise's high-frequency energy in the "
        "recording, each recorded frame timed by the lower envelope of (clock at read - frames "
        "read / rate); less the noise's own %d decoded frames of lead." %
        (press["presses"], press["press_seconds"], press["press_spacing_seconds"],
         press["noise_lead_frames"]))
    if frames:
        out("")
        out("The sound device's buffer: %d frames (%.1f ms), `device_buffer_frames` in "
            "src/shell/sound/sound.cpp." % (frames, frames * 1000 / 44100))
    stream = press.get("stream") or {}
    if "buffer_latency_ms" in stream:
        out("The server held %.1f ms of the game's sound in the stream's buffer and %.1f ms "
            "in the sink when asked during the run (`pactl list sink-inputs`)." %
            (stream["buffer_latency_ms"], stream.get("sink_latency_ms", 0)))
    out("")
    out("| From the press to | Median | Range | Goal | |")
    out("|---|---:|---:|---:|---|")
    sound, picture, lag = (press.get(k) for k in ("sound_ms", "picture_ms",
                                                  "sound_minus_picture_ms"))

    def row(label, figures, goal, name):
        """A row of the table; `name` is its goal's at the page's top."""
        if not figures:
            out("| %s | not measured | | | |" % label)
            return
        out("| %s | %.1f ms | %.1f to %.1f ms | %s | %s |" %
            (label, figures["median"], figures["min"], figures["max"],
             "at most %d ms" % goal,
             mark("%s at most %d ms" % (name, goal), "%.1f ms" % figures["median"],
                  figures["median"] <= goal)))

    row("its sound reaching the sound server", sound, 12,
        "Press to its sound at the sound server")
    row("its picture reaching the X server", picture, 8, "Press to its picture at the X server")
    row("sound minus picture, press by press", lag, 10, "Sound minus picture, press by press,")
    out("")
    out("%d of %d presses measured. Sound per press, ms: %s." %
        (press["measured"], press["presses"],
         ", ".join("%.1f" % p["sound_ms"] for p in press["per_press"]
                   if p["sound_ms"] is not None)))
    out("")
    gaps, jumps, logged = press["gaps"], press.get("clock_jumps", []), press["underruns_logged"]
    # The figure at the page's top: the gaps in the sound, else the first other sign found.
    found = [(count, one if count == 1 else many) for count, one, many in (
        (len(gaps), "gap", "gaps"), (len(jumps), "clock jump", "clock jumps"),
        (press["underruns_logged_count"], "underrun logged", "underruns logged")) if count]
    underruns = "%d %s" % found[0] if found else "none"
    if not gaps and not jumps and not logged:
        out("Goal, no underrun: %s. None over the %.0f s of the game checked (no run of zeros "
            "of %d frames or more between sound, no jump of the recording's clock, none in the "
            "server's log)." % (mark("No underrun of the sound", underruns, True),
                                press["checked_seconds"], press["gap_frames"]))
    else:
        out("Goal, no underrun: %s. %d gap(s) in the recorded sound%s, %d jump(s) of the "
            "recording's clock, %d line(s) of the server's log about underruns%s." %
            (mark("No underrun of the sound", underruns, False),
             len(gaps), " (" + ", ".join("%.1f ms at %.1f s into the game" %
                                         (g["ms"], g["at_seconds"])
                                         for g in gaps[:5]) + ")" if gaps else "",
             len(jumps), press["underruns_logged_count"],
             ": " + logged[0] if logged else ""))
    out("")
    games = (session.get("side_by_side") or {}).get("games", [])
    ours = next((g["median"] for g in games if g["name"] == "ours"), {})
    kobo = next((g["median"] for g in games if g["name"] == "kobodeluxe"), {})
    if "cpu_playing_percent" in ours and "cpu_playing_percent" in kobo:
        # The kernel counts a process's time in clock ticks: one tick over the play window is
        # the smallest difference the two figures can show.
        tick = 100.0 / (os.sysconf("SC_CLK_TCK") * session["side_by_side"]["play_seconds"])
        out("CPU while playing, beside the peers above (SDL's disk driver): ours %.2f %%, "
            "kobodeluxe's %.2f %% of a core: %s (one clock tick over the %.0f s is %.2f %%). "
            "With the PulseAudio driver, over the presses: %.2f %%." %
            (ours["cpu_playing_percent"], kobo["cpu_playing_percent"],
             verdict(ours["cpu_playing_percent"] < kobo["cpu_playing_percent"]),
             session["side_by_side"]["play_seconds"], tick, press["cpu_pulseaudio_percent"]))
        out("")


def web_section(out, mark, web, native_press=None):
    """The browser build: size, load, a tap on a phone, frames a second, press to sound and
    Lighthouse's performance score, with their goals; the native press to sound beside it when
    it was measured."""
    out("## In the browser")
    out("")
    out("`bench/web_figures.py` on build-web/ (scripts/web.sh): each page in a fresh headless "
        "Chromium with an empty profile, served from 127.0.0.1; frames counted as SDL puts "
        "them on the page's canvas.")
    out("")
    out("| File | Bytes | Gzipped (level 6) | Its gzip copy | Its Brotli copy |")
    out("|---|---:|---:|---:|---:|")
    sizes = web["sizes"]
    for name, size in sizes["files"].items():
        out("| %s | %d | %d | %d | %d |" % (name, size["bytes"], size["gzipped"],
                                          size["gzip_copy"], size["brotli_copy"]))
    mb = 1000 * 1000
    out("| all | %d | %d (%.2f MB; goal under 3 MB: %s) | %d (%.2f MB) | %d (%.2f MB; goal "
        "under 1.7 MB: %s) |" %
        (sizes["total_bytes"], sizes["total_gzipped"], sizes["total_gzipped"] / mb,
         mark("The page's files gzipped under 3 MB", "%.2f MB" % (sizes["total_gzipped"] / mb),
              sizes["total_gzipped"] < 3 * mb), sizes["total_gzip_copy"],
         sizes["total_gzip_copy"] / mb, sizes["total_brotli_copy"],
         sizes["total_brotli_copy"] / mb,
         mark("The page's Brotli copies under 1.7 MB",
              "%.2f MB" % (sizes["total_brotli_copy"] / mb),
              sizes["total_brotli_copy"] < 1.7 * mb)))
    out("")
    load = web["load_median"]
    out("Loading, median of %d first visits, ms from navigation: the start button takes clicks "
        "at %.0f, is clicked at %.0f, and the intro's first lit frame is on the canvas at "
        "**%.0f** (goal within 2000: %s), %.0f after the click." %
        (len(web["loads"]), load["ready_ms"], load["clicked_ms"], load["first_intro_frame_ms"],
         mark("The page's first lit intro frame within 2000 ms of navigation",
              "%.0f ms" % load["first_intro_frame_ms"], load["first_intro_frame_ms"] <= 2000),
         load["click_to_intro_ms"]))
    game = web["game"]
    out("")
    out("A game, %.1f s: %d frames, **%.1f a second** (the game's own pace is 100); interval "
        "between frames median %.2f ms, 5th to 95th percentile %.2f to %.2f ms, p99 %.2f ms." %
        (game["seconds"], game["frames"], game["frames_per_second"], game["interval_median_ms"],
         game["interval_p5_ms"], game["interval_p95_ms"], game["interval_p99_ms"]))
    out("")
    if "phone" in web:
        web_phone(out, web["phone"])
    if "engines" in web:
        web_engines(out, mark, web["engines"])
    if "press_to_sound" in web:
        web_press_to_sound(out, mark, web["press_to_sound"], native_press,
                           web.get("underruns"), web.get("press_to_sound_engines"))
    if "lighthouse" in web:
        web_lighthouse(out, web["lighthouse"])


def web_engines(out, mark, engines):
    """The frames a second of a game in each browser engine, side by side, with the page's
    wake-ups per frame, and their goal."""
    out("### Frames a second in each engine")
    out("")
    first = next(iter(engines.values()))
    out("A game in each engine (`frames_in_each_engine`), the pointer over the sky, watched for "
        "%.0f s once its countdown has gone down once (the UFOs fly: every frame has something "
        "new to put on the canvas), one engine after the other; frames counted as SDL puts them "
        "on the canvas, on the page's own clock (performance.now(), which Firefox and WebKit "
        "give in whole milliseconds). The page's wake-ups: the timers it sets (the frame's wait "
        "for its slot, and SDL's yield after each put) and the messages it posts to itself (the "
        "end of each wait); a timer set from a timer's callback five deep waits at least 4 ms. "
        "Load average at the start: %s." %
        (first["seconds"], ", ".join(
            "%s %.2f" % (name, figures["load_average"][0]) for name, figures in engines.items())))
    out("")
    out("| Engine | Frames a second | Interval median | 5th to 95th percentile | p99 | Max | "
        "Timers a frame | Messages a frame | A timer of no delay fired after |")
    out("|---|---:|---:|---:|---:|---:|---:|---:|---:|")
    for figures in engines.values():
        no_delay = figures["no_delay_timer_median_ms"]
        out("| %s | **%.1f** | %.2f ms | %.2f to %.2f ms | %.2f ms | %.2f ms | %.2f | %.2f | %s |" %
            (figures["engine"], figures["frames_per_second"], figures["interval_median_ms"],
             figures["interval_p5_ms"], figures["interval_p95_ms"], figures["interval_p99_ms"],
             figures["interval_max_ms"], figures["timers_per_frame"],
             figures["messages_per_frame"],
             "%.1f ms (median)" % no_delay if no_delay is not None else "none set"))
    out("")
    rates = [figures["frames_per_second"] for figures in engines.values()]
    out("Goal: 99 or more frames a second in each engine (the game's own pace is 100). "
        "Measured: **%s**: %s." %
        (", ".join("%.1f" % rate for rate in rates),
         mark("99 or more frames a second in every engine: %s" % ", ".join(engines),
              ", ".join("%.1f" % rate for rate in rates), min(rates) >= 99)))
    out("")


def web_phone(out, phone):
    """The first frame after a tap on an emulated phone."""
    tap = phone["median"]
    out("On an emulated phone held sideways (%dx%d CSS pixels, three screen pixels each, a "
        "touch screen), median of %d first visits, ms from navigation: the start button takes "
        "taps at %.0f, the finger touches its middle at %.0f (the page's touchstart), the tap's "
        "click comes at %.0f, and the intro's first lit frame is on the canvas at %.0f: "
        "**%.0f** after the touch." %
        (phone["width"], phone["height"], len(phone["taps"]), tap["ready_ms"],
         tap["touched_ms"], tap["clicked_ms"], tap["first_intro_frame_ms"],
         tap["tap_to_intro_ms"]))
    out("")


def web_press_to_sound(out, mark, press, native, underruns, engines=None):
    """From a press to the beam's sound leaving the page, its parts and its goal; the audio
    worklet's underruns over a game, as it plays and with the page's main thread held up."""
    out("### From a press to its sound, in the browser")
    out("")
    out("The game plays through an audio worklet of the page's own: the main thread mixes "
        "%.0f ms ahead of it and posts it the frames, and when what plays changes (a sound "
        "started or stopped, a volume) mixes again from the frame that the worklet plays now, in "
        "place of what it had queued; the worklet reports where it plays." %
        press["queued_ahead_ms"])
    out("")
    out("In a game the mouse button is pressed %d times over the sky, %.2f s each, %.2f s apart "
        "or a little more. The beam's sound is swapped for the white noise of "
        "`bench/press_to_sound.py`, written into the page's file system before main. Press: "
        "the DOM event's timeStamp (pointerdown or mousedown, in the capture phase). Sound: a "
        "tap, an audio worklet of the benchmark's own between the game's worklet and the "
        "context's destination, notes each render quantum's context time and the output's "
        "high-frequency energy in chunks of %d samples; the noise's first chunk is rendered at "
        "the page's clock when the tap's message came + (the quantum's time + the chunk's place "
        "/ rate - the context's currentTime then), and leaves the graph the context's "
        "baseLatency (%.1f ms) and outputLatency (%.1f ms) later, as the browser reports them; "
        "less the noise's own %d decoded frames of lead. The page's part runs from the press to "
        "the onset rendered; the device's part is the rest." %
        (press["presses"], press["press_seconds"], press["press_spacing_seconds"],
         press["chunk_frames"], press["base_latency_ms"], press["output_latency_ms"],
         press["noise_lead_frames"]))
    out("")
    out("The audio context runs at %d Hz, in quanta of %d frames; the tap's messages came "
        "%.1f ms apart (median; at most %.1f ms over the presses). Over the presses, %d of the "
        "mixes again came to the worklet after the frame they began at had played; over the "
        "whole visit %d, by at most %d frames, which it played on from the frame that played. "
        "The page's clock and the context's are matched at each of the tap's messages, to "
        "within the steps in which the context's time moves on the page's thread: the page's "
        "part may come out a little below zero." %
        (press["sample_rate"], press["quantum_frames"], press["tap_message_interval_median_ms"],
         press["tap_message_interval_max_ms"], press["late"], press["late_visit"],
         press["late_frames_max"]))
    out("")
    out("| | Median | Min | p90 | Max |")
    out("|---|---:|---:|---:|---:|")
    for label, key in (("press to sound leaving the page", "sound_ms"),
                       ("the page's part: press to the onset rendered", "page_ms"),
                       ("the device's part: baseLatency and outputLatency", "graph_ms"),
                       ("press to the next frame on the canvas", "frame_ms")):
        if key in press:
            figure = press[key]
            out("| %s | %.1f ms | %.1f ms | %.1f ms | %.1f ms |" %
                (label, figure["median"], figure["min"], figure["p90"], figure["max"]))
    out("")
    sound = press["sound_ms"]
    out("%d of %d presses measured. Goal: at most 20 ms in headless Chromium (the median), 30 ms "
        "at the 90th percentile. Measured: **%.1f ms**, p90 %.1f ms: %s." %
        (press["measured"], press["presses"], sound["median"], sound["p90"],
         mark("Press to sound in headless Chromium at most 20 ms, p90 30 ms",
              "%.1f ms, p90 %.1f ms" % (sound["median"], sound["p90"]),
              sound["median"] <= 20 and sound["p90"] <= 30)))
    if native and "sound_ms" in native:
        out("The native game's press to sound, through PulseAudio (above): %.1f ms (median)." %
            native["sound_ms"]["median"])
    out("")
    if engines:
        said = []
        for engine, figures in sorted(engines.items()):
            engine = {"firefox": "Firefox", "webkit": "WebKit"}.get(engine, engine)
            if "refused" in figures:
                said.append("%s: no figure (%s)" % (engine, figures["refused"]))
            else:
                said.append("%s: %.1f ms (median), p90 %.1f ms, its device's latencies %.1f ms" %
                            (engine, figures["sound_ms"]["median"], figures["sound_ms"]["p90"],
                             figures["device_ms"]))
        out("The same presses in the other engines (tests/e2e/web_engines.py, each with a sound "
            "server of its own): %s." % "; ".join(said))
        out("")
    if underruns:
        game, held = underruns["game"], underruns["held_up"]
        out("The worklet's underruns (render quanta it could not fill) over a whole game, its "
            "minute and its final score, a press over the sky every 1.5 s: %d in %.0f s as it "
            "plays; %d in %.0f s with the page's main thread held up for %d ms every %d ms (held "
            "up %d times). Over the presses above: %d. Goal, the page's audio worklet never ran "
            "dry: %s." %
            (game["underruns"], game["seconds"], held["underruns"], held["seconds"],
             held["busy_ms"], held["busy_every_ms"], held["held_up"], press["underruns"],
             mark("The page's audio worklet never ran dry in a game, nor with its main thread "
                  "held up", "%d and %d underruns" % (game["underruns"], held["underruns"]),
                  game["underruns"] == 0 and held["underruns"] == 0)))
        out("")


def web_lighthouse(out, lighthouse):
    """Lighthouse's performance score of the page, or why there is none."""
    if "score" not in lighthouse:
        out("Lighthouse's performance score: not measured (%s)." % lighthouse["note"])
        out("")
        return
    out("Lighthouse %s's performance score on its default preset (%s: a round trip of %.0f ms, "
        "%.0f kbit/s, a CPU %.0f times slower, %s from one load on this machine), the median of "
        "%d runs (%s): **%.0f** of 100 (it moves with the machine's load). In that run: first "
        "contentful paint %.0f ms, largest contentful paint %.0f ms, total blocking "
        "time %.0f ms, cumulative layout shift %.3f, speed index %.0f ms. The page waits for a "
        "tap before it fetches the game: these are the page's own, before the start." %
        (lighthouse["version"], lighthouse["form_factor"], lighthouse["rtt_ms"],
         lighthouse["throughput_kbps"], lighthouse["cpu_slowdown"],
         "simulated" if lighthouse["throttling_method"] == "simulate" else
         lighthouse["throttling_method"], len(lighthouse["scores"]),
         ", ".join("%.0f" % s for s in lighthouse["scores"]), lighthouse["score"],
         lighthouse["first_contentful_paint_ms"], lighthouse["largest_contentful_paint_ms"],
         lighthouse["total_blocking_time_ms"], lighthouse["cumulative_layout_shift"],
         lighthouse["speed_index_ms"]))
    out("")


def present_ways_section(out, mark, ways):
    """CPU while playing for each way of making the window's picture, at each screen size."""
    names = {"x11-cpu": "X11, the CPU's way (pixels shared with the X server)",
             "wayland": "Native Wayland (weston), the CPU's way (pixels shared with the "
                        "compositor)",
             "x11-gpu": "X11, the GPU's way forced (SDL's OpenGL renderer)"}
    out("## The ways of making the picture")
    out("")
    out("CPU while playing (as above: the process's share of one core, pointer sweeping, firing "
        "in bursts) for each way the window's picture is made, full screen. This machine has no "
        "GPU: the GPU's way runs on Mesa's software rasteriser (llvmpipe), which does on the CPU, "
        "in threads of the game's process, what a GPU does for nothing; its figure is that "
        "rasteriser's cost, not a GPU's, and the game leaves a software rasteriser for the CPU's "
        "way unless told otherwise. Native Wayland has no GPU here either: it takes the CPU's "
        "way.")
    out("")
    screens = []
    for way in ways:
        if way["screen"] not in screens:
            screens.append(way["screen"])
    out("| Way | " + " | ".join(screens) + " |")
    out("|---|" + "---:|" * len(screens))
    share = {(w["way"], w["screen"]): w["cpu_share_percent"] for w in ways}
    for key, name in names.items():
        cells = ["%.1f %%" % share[(key, screen)] if (key, screen) in share else "-"
                 for screen in screens]
        out("| %s | %s |" % (name, " | ".join(cells)))
    out("")
    first = True
    for screen in screens:
        if ("wayland", screen) in share and ("x11-cpu", screen) in share:
            ratio = share[("wayland", screen)] / share[("x11-cpu", screen)]
            goal = ("Native Wayland at most 1.5 times X11's CPU, %s" if first else
                    "The same, %s") % screen
            first = False
            out("Goal at %s: native Wayland at most 1.5 times X11's CPU. Measured: **%.2f**: "
                "%s." % (screen, ratio, mark(goal, "%.2f" % ratio, ratio <= 1.5)))
            out("")


def main():
    results, output = sys.argv[1], sys.argv[2]
    frames, context = medians(os.path.join(results, "frames.json"))
    sound, _ = medians(os.path.join(results, "sound.json"))
    with open(os.path.join(results, "session.json")) as f:
        session = json.load(f)

    floor_real = frames["BM_Floor"][0]
    page = Page()
    out, mark = page.out, page.mark
    out("# Performance")
    out("")
    out("How fast the game does its work on this machine, measured against a floor and a peer "
        "in the same run. Made by `scripts/bench.sh`, which builds the `bench` target, runs it "
        "and the whole-process measurements, and writes this page. Nothing here is a test: "
        "the figures move with the machine's load.")
    out("")
    out("- Machine: %s, %d cores; %s" % (cpu_model(), os.cpu_count() or 0, platform.platform()))
    out("- Written: %s" % datetime.datetime.now().strftime("%Y-%m-%d %H:%M"))
    if context.get("library_build_type") == "debug":
        out("- Google Benchmark is Debian's build, which calls itself a debug build; the code "
            "measured is the game's own build (RelWithDebInfo: -O2 -g).")
    out("- Each benchmark figure is the median of its repetitions.")
    out("")
    top = len(page.lines)

    out("## Frames")
    out("")
    out("Each frame is drawn into the 640x480 16-bit back buffer by the screen's own drawing "
        "calls; its cost is given as a ratio to the floor, one 640x480 16-bit memory-to-memory "
        "`blit` in the same run. The game frames are drawn as the game draws them: over the "
        "city only where the last frame or this one drew, frame after frame. The present "
        "takes the tiles of the back buffer that changed since the last present, turns their "
        "pixels into the window's 32-bit ones (scaled where the window is larger than the "
        "picture; 1:1 here, on a 640x480 Xvfb at 24 bits) and puts those rectangles of the "
        "window's picture, shared with the X server, on the window. Wall time, since a present "
        "may wait for the X server to take the last picture.")
    out("")
    out("| Frame | Time | × floor |")
    out("|---|---:|---:|")
    rows = [
        ("Floor: one 640x480 16-bit memory-to-memory blit", "BM_Floor"),
        ("Worst game frame: 16 dying UFOs of all sizes with their bursts, three bolts, the "
         "combo notice, status line, console, energy bar, pointer", "BM_GameFrameWorst/drawn"),
        ("The same, presented", "BM_GameFrameWorst/presented"),
        ("Ordinary game frame: 8 UFOs, no beam", "BM_GameFrameOrdinary"),
        ("Menu frame", "BM_MenuFrame"),
        ("Credits frame, the screen full of lines", "BM_CreditsFrame"),
        ("Intro, first phase: starfield and formation", "BM_IntroSpaceFrame"),
        ("Intro, second phase: the news studio with the head", "BM_IntroNewsFrame"),
        ("Present of a frame whose every pixel changed, to a window on an X server at 24 bits",
         "BM_Present"),
    ]
    for label, name in rows:
        if name in frames:
            real = frames[name][0]
            out("| %s | %s | %.1f |" % (label, us(real), real / floor_real))
        else:
            out("| %s | not measured | |" % label)
    if "BM_GameFrameWorst/presented" in frames:
        worst_total = frames["BM_GameFrameWorst/presented"][0] / floor_real
        out("")
        out("Goal: the worst game frame, present included, under 40 times the floor. "
            "Measured: **%.1f** times: %s." %
            (worst_total, mark("Worst game frame, presented, under 40 times the floor",
                               "%.1f times" % worst_total, worst_total < 40)))
    out("")

    out("## Sound")
    out("")
    out("CPU time to make one second of 44.1 kHz stereo.")
    out("")
    out("| Work | CPU per second of sound | Ratio |")
    out("|---|---:|---:|")
    mix_ours = sound.get("BM_MixOneSecond/ours")
    mix_peer = sound.get("BM_MixOneSecond/sdl2_mixer")
    song_floor = sound.get("BM_SongOneSecond/libopenmpt")
    song_ours = sound.get("BM_SongOneSecond/ours")
    mix_ratio = song_ratio = None
    if mix_ours and mix_peer:
        mix_ratio = mix_ours[0] / mix_peer[0]
        out("| 32 busy channels, SDL2_mixer (the peer) | %s | 1 |" % us(mix_peer[0]))
        out("| 32 busy channels, our mixer | %s | %.3f |" % (us(mix_ours[0]), mix_ratio))
    if song_floor and song_ours:
        song_ratio = song_ours[0] / song_floor[0]
        out("| \"qm_enemy.it\", libopenmpt alone (the floor) | %s | 1 |" % us(song_floor[0]))
        out("| \"qm_enemy.it\" through our sound layer | %s | %.3f |" % (us(song_ours[0]),
                                                                      song_ratio))
    out("")
    if mix_ratio is not None:
        out("Goal: our mix at most a quarter of SDL2_mixer's time. Measured: **%.3f**: %s." %
            (mix_ratio, mark("Our mix at most 0.25 of SDL2_mixer's time", "%.3f" % mix_ratio,
                             mix_ratio <= 0.25)))
        out("")
    if song_ratio is not None:
        out("Goal: the song at most 1.1 times libopenmpt's own render. Measured: **%.3f**: %s." %
            (song_ratio, mark("The song at most 1.1 times libopenmpt's own render",
                              "%.3f" % song_ratio, song_ratio <= 1.1)))
        out("")

    out("## Loading")
    out("")
    out("Each screen's loads, as the screen makes them, then released; and start-up, from "
        "starting the process to its first full-size intro frame (a put of the whole 640x480 "
        "picture, not all black) reaching the X server (median of %d runs)." %
        len(session["startup_ms_runs"]))
    out("")
    out("| Loads | Time | Goal | |")
    out("|---|---:|---:|---|")
    loads = []
    for label, name in [("Intro", "BM_LoadsIntro"), ("Menu", "BM_LoadsMenu"),
                        ("Game", "BM_LoadsGame"), ("Credits", "BM_LoadsCredits")]:
        if name in frames:
            real = frames[name][0]
            loads.append((label, real, real < 50e6))
            out("| %s | %s | 50 ms | %s |" % (label, ms(real), verdict(real < 50e6)))
    if loads:
        # One goal for all the screens: met when each screen's is.
        mark("Each screen's loads under 50 ms: %s" % ", ".join(s.lower() for s, _, _ in loads),
             "%s ms" % ", ".join("%.1f" % (real / 1e6) for _, real, _ in loads),
             all(met for _, _, met in loads))
    startup = session["startup_ms_median"]
    out("| Start-up to the first intro frame | %.1f ms | 300 ms | %s |" %
        (startup, mark("Start-up to the first intro frame under 300 ms", "%.1f ms" % startup,
                       startup < 300)))
    out("")

    out("## The whole process")
    out("")
    share = session["cpu_share_percent"]
    peak_mb = session["peak_resident_kb"] / 1024
    out("| Measure | Figure | Goal | |")
    out("|---|---:|---:|---|")
    out("| CPU while playing: the process's share of one core over %.0f s of a game (pointer "
        "sweeping, firing in bursts, sound on SDL's disk driver), Xvfb at 24 bits | %.1f %% | "
        "10 %% | %s |" % (session["play_seconds"], share,
                          mark("CPU while playing under 10 % of a core", "%.1f %%" % share,
                               share < 10)))
    if "cpu_share_percent_1920x1080" in session:
        wide = session["cpu_share_percent_1920x1080"]
        out("| The same game full screen on a 1920x1080 screen, the picture scaled to 1440x1080 "
            "| %.1f %% | 12 %% | %s |" %
            (wide, mark("The same at 1920x1080 under 12 %", "%.1f %%" % wide, wide < 12)))
    out("| Memory: peak resident size over a whole session (intro, menu, game, credits, intro, "
        "menu) | %.1f MB | 64 MB | %s |" %
        (peak_mb, mark("Peak resident memory under 64 MB", "%.1f MB" % peak_mb, peak_mb < 64)))
    out("")

    if "present_ways" in session:
        present_ways_section(out, mark, session["present_ways"])

    if "side_by_side" in session:
        side_by_side_section(out, mark, session["side_by_side"])

    press_path = os.path.join(results, "press_to_sound.json")
    if os.path.exists(press_path):
        with open(press_path) as f:
            press_to_sound_section(out, mark, json.load(f), session)

    web_path = os.path.join(results, "web.json")
    if os.path.exists(web_path):
        native_press = None
        if os.path.exists(press_path):
            with open(press_path) as f:
                native_press = json.load(f)
        with open(web_path) as f:
            web_section(out, mark, json.load(f), native_press)

    notes = os.path.join(os.path.dirname(os.path.abspath(__file__)), "PERFORMANCE_NOTES.md")
    if os.path.exists(notes):
        with open(notes) as f:
            out(f.read().rstrip())
        out("")

    out("## Reproduce")
    out("")
    out("```sh")
    out("scripts/bench.sh            # everything above; rewrites docs/PERFORMANCE.md")
    out("# or one part at a time, after a first run has built build-bench/:")
    out("xvfb-run -a -s '-screen 0 640x480x24' build-bench/bench/frame_bench")
    out("build-bench/bench/sound_mix")
    out("ZODI_BIN=build-bench/zodi ZODI_DATA_DIR=build-bench/data \\")
    out("    python3 bench/session_figures.py build-bench/bench/libfirst_frame_probe.so out.json "
        "build-bench/bench/sdl_floor")
    out("ZODI_BIN=build-bench/zodi ZODI_DATA_DIR=build-bench/data \\")
    out("    /usr/bin/python3 bench/press_to_sound.py out.json")
    out("scripts/web.sh && /usr/bin/python3 bench/web_figures.py build-web out.json")
    out("```")
    out("")
    page.goals_at_a_glance(top)
    os.makedirs(os.path.dirname(os.path.abspath(output)), exist_ok=True)
    with open(output, "w") as f:
        f.write("\n".join(page.lines))


if __name__ == "__main__":
    main()
