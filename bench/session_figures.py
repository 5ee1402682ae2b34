"""Whole-process figures of the real game under Xvfb at 24 bits, written as JSON:
- start-up: from starting the process to its first frame (the first full-size picture that is
  not all black reaching the X server, noted by the preloaded first_frame_probe), several runs;
- CPU while playing: the game process's share of one core over 20 seconds of a game in which
  the pointer sweeps the sky and fires in bursts, with the sound running (SDL's disk driver):
  on a 640x480 screen, where the picture is drawn 1:1, and full screen on a 1920x1080 screen,
  where it is scaled to 1440x1080;
- memory: the peak resident size (VmHWM) over a whole session: the intro played through, the
  menu, that game, the credits, the intro again, back to the menu;
- side by side: our game and four Debian peers measured alike, in turns, with CPU while
  playing and idle at the menu, presents per second and their intervals, first drawing and
  peak memory (bench/side_by_side.py), and in the same turns the first drawing of the start-up
  floor, FLOOR_PROGRAM (bench/sdl_floor.c), where given.

Usage: session_figures.py PROBE_LIBRARY OUTPUT_JSON [FLOOR_PROGRAM]
with ZODI_BIN and ZODI_DATA_DIR set as for the end-to-end tests."""

import json
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))

import navigate  # noqa: E402
import screens  # noqa: E402
import side_by_side  # noqa: E402
from zodi_e2e import Session, status_kb  # noqa: E402

STARTUP_RUNS = 7
PLAY_SECONDS = 20
SETTLE_SECONDS = 2  # after the game screen shows, before the CPU window opens
CLOCK_TICKS = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    """User and system time of a process so far."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / CLOCK_TICKS


def startup_ms(probe):
    """Milliseconds from starting the process to its first frame, one run each."""
    times = []
    for run in range(STARTUP_RUNS):
        with Session("bench-startup") as session:
            stamp = os.path.join(session.work, "first-frame")
            started = time.monotonic_ns()
            session.start(audio_driver="dummy",
                          extra_env={"LD_PRELOAD": probe, "ZODI_FIRST_FRAME_FILE": stamp})
            deadline = time.time() + 10
            while not os.path.exists(stamp) and time.time() < deadline:
                time.sleep(0.01)
            time.sleep(0.05)  # the probe writes its line right after creating the file
            with open(stamp) as f:
                times.append((int(f.read()) - started) / 1e6)
    return times


def choose(session, caption):
    session.wait_for_screen("menu", screens.is_menu, timeout=30, keep=False)
    session.click(*screens.CAPTION_POINTS[caption], hold=0.2)


def play_sweeping(session, seconds):
    """Sweeps the pointer across the sky, firing in bursts, for `seconds`: the peers' sweep,
    over the picture where it lies on this screen."""
    side_by_side.sweep(session, seconds, session.picture_area())


def playing_cpu_share(screen, server="Xvfb", present=None):
    """The game's share of a core while playing full screen on a screen of this size: on X
    (Xvfb) or native Wayland (weston nested in Xvfb), its picture made the way `present` asks
    (ZODI_PRESENT), or as the game chooses."""
    extra_env = {"ZODI_PRESENT": present} if present else {}
    with Session("bench-play-%s-%dx%d" % ((server,) + screen), screen=screen,
                 server=server) as session:
        session.start(extra_env=extra_env)
        pid = session.game.pid
        navigate.wait_for_named(session, "intro", timeout=20)
        session.key("space")
        session.move(*screens.OUTSIDE_CAPTIONS)
        choose(session, 0)
        session.wait_for_screen("game", screens.is_game, timeout=20, keep=False)
        time.sleep(SETTLE_SECONDS)
        cpu_before, wall_before = cpu_seconds(pid), time.monotonic()
        play_sweeping(session, PLAY_SECONDS)
        cpu_used, wall = cpu_seconds(pid) - cpu_before, time.monotonic() - wall_before
        session.key("space")
        session.wait_for_screen("menu", screens.is_menu, timeout=30, keep=False)
        session.key("Escape", hold=0.5)
        session.wait_exit(timeout=30)
        return 100.0 * cpu_used / wall


def whole_session():
    with Session("bench-session") as session:
        session.start()
        pid = session.game.pid
        # The intro played through to the menu.
        navigate.wait_for_named(session, "intro", timeout=10)
        navigate.wait_for_named(session, "news", timeout=30)
        session.move(*screens.OUTSIDE_CAPTIONS)
        choose(session, 0)
        session.wait_for_screen("game", screens.is_game, timeout=10, keep=False)
        time.sleep(SETTLE_SECONDS)
        cpu_before, wall_before = cpu_seconds(pid), time.monotonic()
        play_sweeping(session, PLAY_SECONDS)
        cpu_used, wall = cpu_seconds(pid) - cpu_before, time.monotonic() - wall_before
        session.screenshot("game")
        session.key("space")
        # The credits for a while, then a key; the intro again, skipped.
        choose(session, 2)
        time.sleep(8)
        session.key("space")
        choose(session, 1)
        time.sleep(3)
        session.key("space")
        session.wait_for_screen("menu", screens.is_menu, timeout=30, keep=False)
        peak_kb = status_kb(pid, "VmHWM")
        session.key("Escape", hold=0.5)
        status = session.wait_exit(timeout=30)
        if status != 0:
            raise RuntimeError("the game ended with status %d" % status)
        return {"cpu_share_percent": 100.0 * cpu_used / wall, "cpu_seconds": cpu_used,
                "play_seconds": wall, "peak_resident_kb": peak_kb}


def main():
    probe, output = sys.argv[1], sys.argv[2]
    floor_program = os.path.abspath(sys.argv[3]) if len(sys.argv) > 3 else None
    times = startup_ms(os.path.abspath(probe))
    figures = {"startup_ms_runs": times, "startup_ms_median": statistics.median(times)}
    figures.update(whole_session())
    figures["cpu_share_percent_1920x1080"] = playing_cpu_share((1920, 1080))
    # The ways of making the picture, side by side: the CPU's on X, native Wayland's (the CPU's,
    # into the compositor's memory) and the GPU's, forced (here Mesa's software rasteriser).
    figures["present_ways"] = [
        {"way": way, "screen": "%dx%d" % screen,
         "cpu_share_percent": playing_cpu_share(screen, server, present)}
        for screen in [(640, 480), (1920, 1080)]
        for way, server, present in [("x11-cpu", "Xvfb", "cpu"), ("wayland", "weston", None),
                                     ("x11-gpu", "Xvfb", "gpu")]]
    figures["side_by_side"] = side_by_side.measure_all(os.path.abspath(probe), floor_program)
    with open(output, "w") as f:
        json.dump(figures, f, indent=2)
    print(json.dumps(figures, indent=2))


if __name__ == "__main__":
    main()
