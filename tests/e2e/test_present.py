"""The ways the window's picture is made: by the GPU through SDL's renderer, on the CPU into
pixels shared with the X server, and on native Wayland into pixels shared with the compositor.
Each way the player sees the same picture and plays the same game, on an X screen of 24 bits
as on one of 30 (10 bits a colour) or 16. Xvfb's GPU is Mesa's software rasteriser: it draws
like any, if slowly."""

import os
import signal
import tempfile
import time
import unittest

import navigate
import screens
from navigate import PROMPT_SECONDS, QUIET_AUDIO, error_lines, to_menu
from zodi_e2e import Session, poll, within

# The menu's title artwork (the picture's rows 0 to 135) stays still; its captions flicker.
TITLE_ROWS = 136
# Its panel, rows 140 to 318, shows the flickering background grey between its lines; the city
# below it, from row 324 on, stays still again.
CITY_TOP = 324
# The grey's levels 32 to 37 as the 16-bit picture holds them, which a panel pixel may show in
# either of two screenshots.
FLICKER_GREYS = {(33, 32, 33), (33, 36, 33)}


def session_on(present, screen, depth=24):
    """A session at the menu with the picture made the way `present` names."""
    session = Session("present-%s-%dx%dx%d" % ((present,) + screen + (depth,)), screen=screen,
                      window_manager=True, depth=depth)
    try:
        to_menu(session, extra_env={"ZODI_PRESENT": present}, **QUIET_AUDIO)
    except BaseException:
        session.close()
        raise
    return session


class BothWays(unittest.TestCase):
    def test_the_gpu_shows_the_cpus_picture_pixel_for_pixel_at_a_whole_scale_and_plays(self):
        screen = (1280, 960)
        titles = {}
        for present in ("cpu", "gpu"):
            with self.subTest(present=present):
                session = session_on(present, screen)
                with session:
                    shot = session.wait_for_whole_screen(
                        "menu", lambda s: screens.is_menu(s.picture(session.picture_area())),
                        timeout=10)
                    titles[present] = list(shot.region(0, 0, screen[0], 2 * TITLE_ROWS))
                    # The pointer maps the same: a caption chosen where it shows starts a game.
                    navigate.choose(session, 0, "game", hold=0.1)
                    session.key("space")
                    session.wait_for_screen("menu-again", screens.is_menu, timeout=20)
                    session.key("Escape", hold=0.3)
                    self.assertEqual(session.wait_exit(timeout=20), 0)
                    self.assertEqual(error_lines(session), [])
        differing = sum(1 for a, b in zip(titles["cpu"], titles["gpu"]) if a != b)
        self.assertEqual(differing, 0, "pixels of the title that differ")

    def test_the_gpu_fits_the_picture_at_four_by_three_on_a_wide_screen(self):
        width, height = screen = (1920, 1080)
        with session_on("gpu", screen) as session:
            shot = session.wait_for_whole_screen(
                "menu", lambda s: screens.is_menu(s.picture(session.picture_area())), timeout=10)
            # Black in the 240 columns on either side of the 1440x1080 picture.
            for left, right in [(0, 240), (1680, 1920)]:
                self.assertEqual(shot.count(left, 0, right, height, lambda p: max(p) > 8), 0)
            session.key("Escape", hold=0.3)
            self.assertEqual(session.wait_exit(timeout=20), 0)


def differing_pixels(shot, reference, rows, tolerance):
    """Pixels of the screen rows `rows` that differ between two screenshots by more than
    `tolerance` levels in a colour, a flickering grey in both aside."""
    width = shot.width
    differing = 0
    for y in rows:
        start, end = 3 * width * y, 3 * width * (y + 1)
        a, b = shot.rgb[start:end], reference.rgb[start:end]
        if a == b:
            continue
        for i in range(0, end - start, 3):
            p, q = tuple(a[i:i + 3]), tuple(b[i:i + 3])
            if p == q or (p in FLICKER_GREYS and q in FLICKER_GREYS):
                continue
            if max(abs(p[0] - q[0]), abs(p[1] - q[1]), abs(p[2] - q[2])) > tolerance:
                differing += 1
    return differing


def settled_menu(session):
    """The menu as its session shows it once the pointer rests outside the captions: drawn
    there, and no caption highlighted any longer."""
    def settled(shot):
        picture = shot.picture(session.picture_area())
        x, y = screens.OUTSIDE_CAPTIONS
        return (screens.is_menu(picture) and screens.highlighted_caption(picture) is None and
                picture.count(x, y, x + 20, y + 30, screens.is_green) > 100)
    return session.wait_for_whole_screen("menu", settled, timeout=10)


class ScreenDepths(unittest.TestCase):
    def test_on_30_and_16_bits_the_cpu_shows_the_picture_it_shows_on_24(self):
        # At a whole scale pixel for pixel. At 1.6 times every pixel blends two in each
        # direction, and a blend rounds down in each: in fields of 8 bits a level may come out
        # up to two below one in fields of 10; there the grey's blends with the panel's lines
        # flicker too, and only the title and the city are compared.
        cases = [
            # depth, screen, tolerance in levels, picture rows compared
            (30, (1280, 960), 0, [(0, 480)]),
            (16, (1280, 960), 0, [(0, 480)]),
            (30, (1024, 768), 2, [(0, TITLE_ROWS), (CITY_TOP, 480)]),
        ]
        references = {}
        for depth, screen, tolerance, picture_rows in cases:
            with self.subTest(depth=depth, screen=screen):
                if screen not in references:
                    with session_on("cpu", screen) as session:
                        references[screen] = settled_menu(session)
                reference = references[screen]
                height = screen[1]
                rows = [y for top, bottom in picture_rows
                        for y in range(top * height // 480, bottom * height // 480)]
                with session_on("cpu", screen, depth) as session:
                    # Looks until the frame that the reference shows: the pointer, put outside
                    # the captions, may not have been drawn there yet.
                    last = {}

                    def same_picture():
                        shot = session.whole_screen()
                        last["differing"] = differing_pixels(shot, reference, rows, tolerance)
                        return last["differing"] == 0
                    same = within(same_picture, timeout=10)
                    session.whole_screen("menu")
                    self.assertTrue(same, "%d pixels differ from the picture on 24 bits" %
                                    last["differing"])
                    session.key("Escape", hold=0.3)
                    self.assertEqual(session.wait_exit(timeout=20), 0)
                    self.assertEqual(error_lines(session), [])


def title_on_x(screen, present="cpu"):
    """The menu's title as the `present` way shows it on X, the picture the others must match."""
    with session_on(present, screen) as session:
        shot = session.wait_for_whole_screen(
            "menu", lambda s: screens.is_menu(s.picture(session.picture_area())), timeout=10)
        return list(shot.region(0, 0, screen[0], 2 * TITLE_ROWS))


class NativeWayland(unittest.TestCase):
    def test_a_whole_session_on_weston_shows_what_x_shows(self):
        screen = (1280, 960)
        titles = {}
        with Session("wayland-session", screen=screen, server="weston") as session:
            session.start(**QUIET_AUDIO)
            navigate.wait_for_named(session, "intro", timeout=20)
            navigate.leave_for_menu(session)
            shot = session.whole_screen("menu-whole")
            titles["wayland"] = list(shot.region(0, 0, screen[0], 2 * TITLE_ROWS))
            # A game, fired in; then the credits; then Esc.
            navigate.choose(session, 0, "game", hold=0.1)
            session.move(320, 150)
            for _ in range(3):
                session.hold(0.1)
                # Input pacing: the gap between two bursts.
                time.sleep(0.3)
            session.key("space")
            session.wait_for_screen("menu-after-game", screens.is_menu, timeout=20)
            navigate.choose(session, 2, "credits", hold=0.1)
            navigate.leave_for_menu(session, "menu-after-credits")
            session.key("Escape", hold=0.3)
            self.assertEqual(session.wait_exit(timeout=20), 0)
            self.assertEqual(error_lines(session), [])
        titles["x"] = title_on_x(screen)
        differing = sum(1 for a, b in zip(titles["x"], titles["wayland"]) if a != b)
        self.assertEqual(differing, 0, "pixels of the title that differ")

    def test_the_gpu_way_plays_on_weston_too(self):
        screen = (1280, 960)
        with Session("wayland-gpu", screen=screen, server="weston") as session:
            session.start(extra_env={"ZODI_PRESENT": "gpu"}, **QUIET_AUDIO)
            navigate.wait_for_named(session, "intro", timeout=20)
            navigate.leave_for_menu(session)
            shot = session.whole_screen("menu-whole")
            title = list(shot.region(0, 0, screen[0], 2 * TITLE_ROWS))
            navigate.choose(session, 0, "game", hold=0.1)
            session.key("space")
            session.wait_for_screen("menu-after-game", screens.is_menu, timeout=20)
            session.key("Escape", hold=0.3)
            self.assertEqual(session.wait_exit(timeout=20), 0)
            self.assertEqual(error_lines(session), [])
        differing = sum(1 for a, b in zip(title_on_x(screen), title) if a != b)
        self.assertEqual(differing, 0, "pixels of the title that differ")


class ScaledWayland(unittest.TestCase):
    def test_at_output_scale_two_the_picture_is_made_in_the_screens_real_pixels(self):
        # 1920x1080 real pixels, 960x540 points: the 1440x1080 picture that X shows, not a
        # 720x540 one that the compositor doubles and blurs; and a click lands where it shows.
        screen = (1920, 1080)
        for present in ("cpu", "gpu"):
            with self.subTest(present=present):
                with Session("wayland-scale-2-" + present, screen=screen, server="weston",
                             output_scale=2) as session:
                    session.start(extra_env={"ZODI_PRESENT": present}, **QUIET_AUDIO)
                    navigate.wait_for_named(session, "intro", timeout=20)
                    navigate.leave_for_menu(session)
                    shot = session.whole_screen("menu-whole")
                    title = list(shot.region(0, 0, screen[0], 2 * TITLE_ROWS))
                    navigate.choose(session, 0, "game", hold=0.1)
                    session.key("Escape", hold=0.3)
                    session.wait_for_screen("menu-after-game", screens.is_menu, timeout=20)
                    session.key("Escape", hold=0.3)
                    self.assertEqual(session.wait_exit(timeout=20), 0)
                    self.assertEqual(error_lines(session), [])
                differing = sum(1 for a, b in zip(title_on_x(screen, present), title) if a != b)
                self.assertEqual(differing, 0, "pixels of the title that differ")


def boxes_of(session):
    """The message boxes (zenity, which SDL starts for them on Wayland) of this session."""
    runtime = session.game_env["XDG_RUNTIME_DIR"].encode()
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open("/proc/%s/comm" % pid) as f:
                name = f.read().strip()
            with open("/proc/%s/environ" % pid, "rb") as f:
                environment = f.read()
        except OSError:
            continue
        if name == "zenity" and runtime in environment:
            found.append(int(pid))
    return found


def box_shown(shot):
    """A dialog's near-white face on weston's grey desktop (sampled every fourth pixel both
    ways): far more of it than the clock of weston's panel shows."""
    return sum(1 for y in range(0, shot.height, 4) for x in range(0, shot.width, 4)
               if min(shot.pixel(x, y)) > 200) > 1000


class WaylandMessageBoxes(unittest.TestCase):
    def test_a_box_closes_with_return_or_with_a_close_signal_and_the_status_is_the_messages(self):
        for how in ("Return", "SIGTERM"):
            with self.subTest(how=how), \
                    Session("wayland-box-" + how, screen=(1024, 768), server="weston") as session, \
                    tempfile.TemporaryDirectory() as empty:
                session.start(folder=empty, **QUIET_AUDIO)
                poll(lambda: boxes_of(session) or not session.running(), "a message box",
                     timeout=20)
                if not boxes_of(session):
                    self.fail("no message box: " + session.ended())
                # The box shows on weston's output once it is up, and then has the keyboard.
                session.wait_for_whole_screen("box", box_shown, timeout=10)
                started = time.time()
                if how == "Return":
                    session.key("Return")
                else:
                    session.game.send_signal(signal.SIGTERM)
                self.assertEqual(session.wait_exit(timeout=10), 1)
                if how == "SIGTERM":
                    self.assertLess(time.time() - started, PROMPT_SECONDS)
                poll(lambda: not boxes_of(session), "no message box left", timeout=5)
                self.assertEqual(error_lines(session), ['Cannot load "uhuhuhu.mp2".'])


if __name__ == "__main__":
    unittest.main()
