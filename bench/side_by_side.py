"""Our game and four Debian arcade games a player might pick instead, measured alike in one run:
each game on its own fresh 640x480x24 Xvfb (-noreset), SDL's disk audio driver writing to
/dev/null, a fresh home folder, first_frame_probe preloaded. In each run:
- first drawing: from starting the process to its first full-size frame (the probe);
- idle: the process's share of one core over IDLE_SECONDS at its menu or title, nothing pressed;
- playing: its share over PLAY_SECONDS of a game, with input like ours (pointer sweeps and
  bursts of clicks, or the keyboard's equivalent for a keyboard game), and the presents the
  probe saw meanwhile: per second, and the median and 99th percentile of their intervals;
- peak resident size (VmHWM) at the end of the run.
Whether a game was really playing is checked from a screenshot at the end of the play window:
it must differ from the menu or title in most of the picture (and for ours show the game).

Used by session_figures.py: measure_all(probe) returns the figures of every run and the
medians."""

import math
import os
import shutil
import statistics
import subprocess
import time

import navigate
import screens
from zodi_e2e import DATA_DIR, GAME, Session, status_kb

RUNS = 3
IDLE_SECONDS = 20
PLAY_SECONDS = 20
SETTLE_SECONDS = 2  # after a screen shows, before a window opens
BURST_SECONDS = 0.25
PAUSE_SECONDS = 0.35
FIRST_FRAME_TIMEOUT = 10
CLOCK_TICKS = os.sysconf("SC_CLK_TCK")
PLAYING_DIFFERENCE = 0.2  # share of sampled pixels that must differ from the menu's


def cpu_seconds(pid):
    """User and system time of a process so far, all its threads."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / CLOCK_TICKS


def share_differing(a, b, step=4, area=None):
    """The share of pixels, sampled every step pixels both ways, that differ between two
    screenshots of the same size, in the area (x0, y0, x1, y1) or all over."""
    x0, y0, x1, y1 = area or (0, 0, a.width, a.height)
    differing = total = 0
    for y in range(y0, y1, step):
        for x in range(x0, x1, step):
            total += 1
            differing += a.pixel(x, y) != b.pixel(x, y)
    return differing / total


def percentile(values, share):
    """The nearest-rank percentile of a list of numbers."""
    ordered = sorted(values)
    return ordered[min(len(ordered), max(1, math.ceil(share * len(ordered)))) - 1]


def present_figures(path, start_ns, end_ns):
    """Presents per second between two moments, with the median and p99 of their intervals in
    ms, from the probe's file; None where the probe saw none."""
    try:
        with open(path) as f:
            stamps = [int(line) for line in f if line.strip()]
    except FileNotFoundError:
        return None
    inside = [t for t in stamps if start_ns <= t <= end_ns]
    if len(inside) < 2:
        return None
    intervals = [(b - a) / 1e6 for a, b in zip(inside, inside[1:])]
    return {"presents_per_second": len(inside) / ((end_ns - start_ns) / 1e9),
            "interval_p50_ms": statistics.median(intervals),
            "interval_p99_ms": percentile(intervals, 0.99),
            "interval_max_ms": max(intervals)}


def sweep(session, seconds, area):
    """Sweeps the pointer across the play area, pressing the button in bursts, for `seconds`:
    the same path, scaled to the area (x, y, width, height), for every mouse game."""
    ax, ay, width, height = area
    deadline = time.time() + seconds
    x, step = 40, 90
    while time.time() < deadline:
        y = 120 + (x * 7) % 200
        session.move_on_screen(ax + x * width // 640, ay + y * height // 480)
        session.hold(BURST_SECONDS)
        time.sleep(PAUSE_SECONDS)
        x += step
        if x < 40 or x > 600:
            step = -step
            x += 2 * step


def run_and_shoot(session, seconds):
    """The keyboard's equivalent of the sweep for a platform game: run one way holding the arrow
    key, shooting in bursts and jumping now and then; turn every few bursts."""
    deadline = time.time() + seconds
    burst = 0
    while time.time() < deadline:
        direction = "Right" if burst // 4 % 2 == 0 else "Left"
        session.xdotool("keydown", direction)
        session.xdotool("keydown", "Control_L")
        time.sleep(BURST_SECONDS)
        session.xdotool("keyup", "Control_L")
        if burst % 3 == 2:
            session.key("Alt_L", hold=0.1)
        time.sleep(PAUSE_SECONDS)
        session.xdotool("keyup", direction)
        burst += 1


class Game:
    """How to run one game, bring it to its menu or title, start a game and play it."""

    name = ""
    command = ()
    area = (0, 0, 640, 480)  # where the play area lies on the screen
    # Why the probe's figures do not stand for this game's frames, or None where they do.
    probe_note = None

    def executable(self, work):
        return self.command[0]

    def start(self, session, env):
        program = self.executable(session.work)
        out = open(os.path.join(session.work, "output.txt"), "wb")
        session.game = subprocess.Popen([program] + list(self.command[1:]), cwd=self.cwd(session),
                                        env=env, stdout=out, stderr=subprocess.STDOUT)
        out.close()

    def cwd(self, session):
        return session.work

    def to_menu(self, session):
        time.sleep(3)

    def start_game(self, session):
        raise NotImplementedError

    def play(self, session, seconds):
        sweep(session, seconds, self.area)

    def playing(self, session, menu_shot, shot):
        return share_differing(menu_shot, shot) > PLAYING_DIFFERENCE


class Ours(Game):
    name = "ours"

    def executable(self, work):
        return os.path.abspath(GAME)

    def cwd(self, session):
        return DATA_DIR

    def to_menu(self, session):
        navigate.wait_for_named(session, "intro", timeout=20)
        session.key("space")
        session.move(*screens.OUTSIDE_CAPTIONS)
        session.wait_for_screen("menu", screens.is_menu, timeout=30, keep=False)

    def start_game(self, session):
        session.click(*screens.CAPTION_POINTS[0], hold=0.2)
        session.wait_for_screen("game", screens.is_game, timeout=20, keep=False)

    def playing(self, session, menu_shot, shot):
        return screens.is_game(shot.picture(session.picture_area()))


class SetgidCopy(Game):
    """A game installed setgid games: the loader ignores LD_PRELOAD for it, so a plain copy of
    the same program runs instead (it finds its data where the installed one does)."""

    def executable(self, work):
        copy = os.path.join(work, os.path.basename(self.command[0]))
        shutil.copyfile(self.command[0], copy)
        os.chmod(copy, 0o755)
        return copy


class XBill(SetgidCopy):
    name = "xbill"
    command = ("/usr/games/xbill",)
    area = (1, 28, 400, 400)  # below its menu bar
    probe_note = ("xbill draws with XCopyArea from pixmaps; the images it puts are its sprites "
                  "going into those pixmaps, not frames")

    def start_game(self, session):
        # Game menu, "New Game", then OK in the box that asks.
        session.move_on_screen(20, 14)
        session.press()
        time.sleep(0.3)
        session.move_on_screen(20, 34)
        time.sleep(0.3)
        session.release()
        time.sleep(1)
        session.move_on_screen(155, 226)
        time.sleep(0.1)
        session.hold(0.1)

    def playing(self, session, menu_shot, shot):
        # Its status line ("Bill:... System:... Level:... Score:...") shows only in a game.
        return shot.count(2, 412, 300, 428, lambda p: max(p) < 100) > 30


class Alex4(Game):
    name = "alex4"
    command = ("/usr/games/alex4",)

    def to_menu(self, session):
        # Escape leaves the story for the main menu once the story takes keys; at the menu it
        # would quit, so it is pressed again only while the picture stays the story's.
        time.sleep(2)
        for _ in range(5):
            before = session.whole_screen()
            session.key("Escape")
            time.sleep(1)
            if share_differing(before, session.whole_screen()) > 0.3:
                return

    def start_game(self, session):
        session.key("Return")  # "START GAME" is the one chosen
        time.sleep(1)

    def play(self, session, seconds):
        run_and_shoot(session, seconds)


class KoboDeluxe(SetgidCopy):
    name = "kobodeluxe"
    command = ("/usr/games/kobodl",)
    area = (8, 8, 480, 464)  # the playfield, left of the panel

    def start_game(self, session):
        # A new player's name (the one offered), OK, "Start Game!", the skill level offered,
        # then fire to leave "GET READY!".
        for _ in range(5):
            session.key("Return")
            time.sleep(0.5)
        session.move_on_screen(240, 240)
        time.sleep(0.1)
        session.hold(0.1)
        time.sleep(1)

    def playing(self, session, menu_shot, shot):
        # The panel's stage number reads 000 outside a game.
        return share_differing(menu_shot, shot, step=1, area=(575, 452, 600, 474)) > 0.1


class BugSquish(Game):
    name = "bugsquish"
    command = ("/usr/games/bugsquish",)

    def start_game(self, session):
        session.key("space")  # "SPACE to begin"
        time.sleep(1)


GAMES = [Ours(), XBill(), Alex4(), KoboDeluxe(), BugSquish()]


def wait_for_first_frame(path, started_ns):
    """The ms from `started_ns` to the first frame, once the probe has written it to `path`;
    None where it wrote nothing within FIRST_FRAME_TIMEOUT."""
    deadline = time.time() + FIRST_FRAME_TIMEOUT
    while not os.path.exists(path) and time.time() < deadline:
        time.sleep(0.01)
    if not os.path.exists(path):
        return None
    with open(path) as f:
        return (int(f.read()) - started_ns) / 1e6


def measure_run(game, probe, run):
    """One run of one game, as described at the top."""
    with Session("side-%s-%d" % (game.name, run)) as session:
        first_frame = os.path.join(session.work, "first-frame")
        frames = os.path.join(session.work, "frames")
        # ZODI_SCREEN_LOG: our game names its screens, which its to_menu waits on.
        env = dict(session.env, SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE="/dev/null",
                   HOME=session.work, LD_PRELOAD=probe, ZODI_FIRST_FRAME_FILE=first_frame,
                   ZODI_FRAMES_FILE=frames, ZODI_SCREEN_LOG=session.screen_log)
        started = time.monotonic_ns()
        game.start(session, env)
        pid = session.game.pid
        figures = {}
        first_frame_ms = wait_for_first_frame(first_frame, started)
        if first_frame_ms is not None:
            figures["first_frame_ms"] = first_frame_ms

        game.to_menu(session)
        time.sleep(SETTLE_SECONDS)
        menu_shot = session.whole_screen("menu")
        cpu_before, wall_before = cpu_seconds(pid), time.monotonic()
        time.sleep(IDLE_SECONDS)
        figures["cpu_idle_percent"] = (100.0 * (cpu_seconds(pid) - cpu_before) /
                                       (time.monotonic() - wall_before))

        game.start_game(session)
        time.sleep(SETTLE_SECONDS)
        cpu_before, wall_before = cpu_seconds(pid), time.monotonic()
        window_start = time.monotonic_ns()
        game.play(session, PLAY_SECONDS)
        window_end = time.monotonic_ns()
        figures["cpu_playing_percent"] = (100.0 * (cpu_seconds(pid) - cpu_before) /
                                          (time.monotonic() - wall_before))
        figures["peak_resident_kb"] = status_kb(pid, "VmHWM")
        shot = session.whole_screen("playing")
        figures["playing"] = bool(session.running() and game.playing(session, menu_shot, shot))
        figures["differing_from_menu"] = share_differing(menu_shot, shot)
        presents = present_figures(frames, window_start, window_end)
        if presents and not game.probe_note:
            figures.update(presents)
        return figures


def floor_first_frame(program, probe, run):
    """The first drawing of the start-up floor (bench/sdl_floor.c), started as the games are:
    in ms, or None where it drew nothing in time."""
    with Session("side-floor-%d" % run) as session:
        first_frame = os.path.join(session.work, "first-frame")
        env = dict(session.env, HOME=session.work, LD_PRELOAD=probe,
                   ZODI_FIRST_FRAME_FILE=first_frame)
        started = time.monotonic_ns()
        session.game = subprocess.Popen([program], cwd=session.work, env=env,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return wait_for_first_frame(first_frame, started)


def medians(runs):
    """The median of each figure over the runs that reached a game."""
    played = [r for r in runs if r.get("playing")]
    result = {"runs_played": len(played), "runs": len(runs)}
    for key in sorted({k for r in played for k in r}):
        values = [r[key] for r in played if key in r and not isinstance(r[key], bool)]
        if values:
            result[key] = statistics.median(values)
    return result


def measure_all(probe, floor_program=None):
    """Every game, RUNS times, in turns (so that a change in the machine's load falls on all of
    them alike), and in the same turns the start-up floor's first drawing."""
    runs = {game.name: [] for game in GAMES}
    floor_runs = []
    for run in range(RUNS):
        for game in GAMES:
            try:
                figures = measure_run(game, probe, run)
            except Exception as failure:  # noqa: BLE001 - one game's failure is a figure too
                figures = {"playing": False, "failure": str(failure)}
            print("%s run %d: %s" % (game.name, run + 1, figures), flush=True)
            runs[game.name].append(figures)
        if floor_program:
            floor_ms = floor_first_frame(floor_program, probe, run)
            print("start-up floor run %d: %s ms" % (run + 1, floor_ms), flush=True)
            if floor_ms is not None:
                floor_runs.append(floor_ms)
    return {"games": [{"name": game.name, "probe_note": game.probe_note,
                       "runs": runs[game.name], "median": medians(runs[game.name])}
                      for game in GAMES],
            "floor_first_frame_ms": {"runs": floor_runs,
                                     "median": statistics.median(floor_runs)
                                     if floor_runs else None},
            "idle_seconds": IDLE_SECONDS, "play_seconds": PLAY_SECONDS}
