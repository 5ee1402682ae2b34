"""Writes docs/PERFORMANCE.md from the results of scripts/bench.sh: the frame and load
benchmarks (frames.json), the sound benchmarks (sound.json), the whole-process figures
(session.json), with the notes of bench/PERFORMANCE_NOTES.md.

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


def main():
    results, output = sys.argv[1], sys.argv[2]
    frames, context = medians(os.path.join(results, "frames.json"))
    sound, _ = medians(os.path.join(results, "sound.json"))
    with open(os.path.join(results, "session.json")) as f:
        session = json.load(f)

    floor_real = frames["BM_Floor"][0]
    lines = []
    out = lines.append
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

    out("## Frames")
    out("")
    out("Each frame is drawn into the 640x480 16-bit back buffer by the screen's own drawing "
        "calls; its cost is given as a ratio to the floor, one 640x480 16-bit memory-to-memory "
        "`blit` in the same run. The present takes the tiles of the back buffer that changed "
        "since the last present, turns their pixels into the window's 32-bit ones (scaled "
        "where the window is larger than the picture; 1:1 here, on a 640x480 Xvfb at 24 bits) "
        "and sends those rectangles of the window to the X server. Wall time, since the "
        "present waits for the X server.")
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
            "Measured: **%.1f** times: %s." % (worst_total, verdict(worst_total < 40)))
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
            (mix_ratio, verdict(mix_ratio <= 0.25)))
        out("")
    if song_ratio is not None:
        out("Goal: the song at most 1.1 times libopenmpt's own render. Measured: **%.3f**: %s." %
            (song_ratio, verdict(song_ratio <= 1.1)))
        out("")

    out("## Loading")
    out("")
    out("Each screen's loads, as the screen makes them, then released; and start-up, from "
        "starting the process to its first intro frame reaching the X server (median of %d "
        "runs)." % len(session["startup_ms_runs"]))
    out("")
    out("| Loads | Time | Goal | |")
    out("|---|---:|---:|---|")
    for label, name in [("Intro", "BM_LoadsIntro"), ("Menu", "BM_LoadsMenu"),
                        ("Game", "BM_LoadsGame"), ("Credits", "BM_LoadsCredits")]:
        if name in frames:
            real = frames[name][0]
            out("| %s | %s | 50 ms | %s |" % (label, ms(real), verdict(real < 50e6)))
    startup = session["startup_ms_median"]
    out("| Start-up to the first intro frame | %.1f ms | 300 ms | %s |" %
        (startup, verdict(startup < 300)))
    out("")

    out("## The whole process")
    out("")
    share = session["cpu_share_percent"]
    peak_mb = session["peak_resident_kb"] / 1024
    out("| Measure | Figure | Goal | |")
    out("|---|---:|---:|---|")
    out("| CPU while playing: the process's share of one core over %.0f s of a game (pointer "
        "sweeping, firing in bursts, sound on SDL's disk driver), Xvfb at 24 bits | %.1f %% | "
        "10 %% | %s |" % (session["play_seconds"], share, verdict(share < 10)))
    if "cpu_share_percent_1920x1080" in session:
        wide = session["cpu_share_percent_1920x1080"]
        out("| The same game full screen on a 1920x1080 screen, the picture scaled to 1440x1080 "
            "| %.1f %% | 12 %% | %s |" % (wide, verdict(wide < 12)))
    out("| Memory: peak resident size over a whole session (intro, menu, game, credits, intro, "
        "menu) | %.1f MB | 64 MB | %s |" % (peak_mb, verdict(peak_mb < 64)))
    out("")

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
    out("    python3 bench/session_figures.py build-bench/bench/libfirst_frame_probe.so out.json")
    out("```")
    out("")
    os.makedirs(os.path.dirname(os.path.abspath(output)), exist_ok=True)
    with open(output, "w") as f:
        f.write("\n".join(lines))


if __name__ == "__main__":
    main()
