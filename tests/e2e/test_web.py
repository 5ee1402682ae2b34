"""The browser build in headless Chromium (scripts/web.sh --test runs it on build-web/): the page
waits for the player's click, as browsers want before any sound, then the game plays on its
canvas with its sound, the keys and the mouse reach it (menu, credits, a game with its beam); a
message shows on the page, and the program's end leaves a page that offers a new game; the
screen stays awake while it runs, and full screen keeps Esc for the game and leaves on the back
gesture. On an emulated phone a finger plays it all, sideways, and upright the page asks to turn
the phone. Not part of ./test: it needs the emscripten build."""

import gzip
import os
import subprocess
import unittest

import navigate
import screens
from navigate import energy, to_intro, to_menu
from web_page import BUILD, WATCH_FRAMES, Page
from zodi_e2e import within

# Peak of the samples the page's audio node gives the browser: clearly more than silence.
AUDIBLE = 0.05

# Counts the calls of SDL's audio node and keeps the loudest sample it gives, from now on.
WATCH_AUDIO = """(() => {
  const node = Module.SDL2.audio.scriptProcessorNode;
  const mix = node.onaudioprocess;
  window.zodiAudio = { calls: 0, peak: 0 };
  node.onaudioprocess = (event) => {
    mix(event);
    zodiAudio.calls++;
    for (let c = 0; c < event.outputBuffer.numberOfChannels; c++) {
      const samples = event.outputBuffer.getChannelData(c);
      for (let i = 0; i < samples.length; i++)
        zodiAudio.peak = Math.max(zodiAudio.peak, Math.abs(samples[i]));
    }
  };
})()"""

# Installed before the page's own scripts: each screen wake lock the page is given, and whether
# it is still held.
WATCH_WAKE_LOCKS = """(() => {
  window.zodiLocks = [];
  if (!navigator.wakeLock)
    return;
  const request = navigator.wakeLock.request.bind(navigator.wakeLock);
  navigator.wakeLock.request = (type) => request(type).then((lock) => {
    const noted = { held: true };
    zodiLocks.push(noted);
    lock.addEventListener('release', () => { noted.held = false; });
    return lock;
  });
})()"""


class Browser(unittest.TestCase):
    def test_the_game_waits_for_a_click_then_plays_the_intro_with_sound(self):
        with Page("intro") as page:
            page.open()
            page.keep("waiting")
            self.assertTrue(page.evaluate("!!document.getElementById('start')"))
            # Nothing of the game runs before the click, for a second of looking: no program,
            # no audio context.
            self.assertIsNone(within(lambda: page.evaluate("typeof Module.SDL2") != "undefined",
                                     timeout=1))

            to_intro(page)
            self.assertFalse(page.evaluate("!!document.getElementById('start')"))
            self.assertEqual(page.evaluate("[canvas.width, canvas.height]"), [640, 480])
            page.wait_for(lambda: page.evaluate(
                "Module.SDL2 && Module.SDL2.audio && Module.SDL2.audioContext.state") == "running",
                "the audio context running")
            self.assertEqual(page.evaluate("Module.SDL2.audioContext.sampleRate"), 44100)
            page.evaluate(WATCH_AUDIO)
            page.wait_for(lambda: page.evaluate("zodiAudio.peak") > AUDIBLE, "the intro's music",
                          timeout=10)

    def test_the_canvas_is_scaled_4_to_3_to_the_browser_window(self):
        for size in ((800, 640), (1280, 700)):
            with self.subTest(size=size), Page("scale-%dx%d" % size, size=size) as page:
                to_intro(page)
                left, top, width, height = page.canvas_box()
                self.assertAlmostEqual(width / height, 4 / 3, delta=0.01)
                # As large as the window allows beside the controls' line: as wide as the page,
                # or as high as what the line leaves.
                page_width, bar_top = page.evaluate(
                    "[innerWidth, document.getElementById('bar').getBoundingClientRect().top]")
                self.assertTrue(abs(width - page_width) < 1 or abs(top + height - bar_top) < 1,
                                (left, top, width, height, page_width, bar_top))
                self.assertEqual(page.evaluate("getComputedStyle(canvas).imageRendering"),
                                 "pixelated")

    def test_a_key_skips_the_intro_a_click_starts_a_game_and_a_held_button_drains_the_energy(self):
        with Page("game") as page:
            to_menu(page)
            navigate.choose_game(page)
            navigate.wait_for_full_energy(page)
            page.move(320, 150)
            page.press()
            try:
                page.wait_for_screen("firing", lambda s: energy(s) < 300, timeout=5)
            finally:
                page.release()
            # Let go, it fills again.
            navigate.wait_for_full_energy(page, "energy-back")

    def test_the_credits_roll_and_a_key_brings_the_menu_back(self):
        with Page("credits") as page:
            shot = navigate.to_credits(page)
            first_rows = screens.credits_text_rows(shot)
            # They scroll up.
            page.wait_for_screen("credits-rolling", lambda s: min(
                screens.credits_text_rows(s) or [480]) < min(first_rows), timeout=5)
            navigate.leave_for_menu(page, "menu-after-credits", timeout=10)

    def test_esc_or_exit_at_the_menu_ends_the_program_and_the_page_offers_a_new_game(self):
        ways = (("esc", lambda page: page.key("Escape")),
                ("exit-caption", lambda page: page.click(*screens.CAPTION_POINTS[3], hold=0.2)))
        for name, leave in ways:
            with self.subTest(name), Page("exit-" + name) as page:
                to_menu(page)
                self.assertTrue(page.evaluate("!!Module.SDL2.audioContext"))
                leave(page)
                page.wait_for(lambda: page.evaluate("!document.getElementById('ended').hidden"),
                              "the ending page")
                page.keep("ended")
                # SDL's exit hook closed the output: no audio context is left running.
                self.assertFalse(page.evaluate("!!(Module.SDL2.audioContext)"))
                page.click_page(*page.evaluate(
                    "(() => { const r = document.getElementById('again').getBoundingClientRect();"
                    " return [r.x + r.width / 2, r.y + r.height / 2]; })()"))
                page.wait_for(lambda: page.evaluate("!!document.getElementById('start')"),
                              "a fresh page")
                to_intro(page)

    def test_a_game_in_a_background_tab_never_races_to_catch_up(self):
        # A background tab's timers come late, about once a second: each late turn gives one
        # frame, not a burst of all the frames missed since, and back in front the game goes on
        # at its own pace.
        with Page("background") as page:
            page.call("Page.addScriptToEvaluateOnNewDocument", source=WATCH_FRAMES)
            to_menu(page)
            navigate.choose_game(page)
            hidden_at = page.evaluate("performance.now()")
            # Hidden through three of its late turns.
            page.behind_another_tab(
                lambda: page.evaluate("zodiFrames.times.filter(t => t > %f).length" %
                                      (hidden_at + 300)) >= 3,
                "three late turns of the hidden page")
            back = page.evaluate("performance.now()")
            self.assertEqual(page.evaluate("document.visibilityState"), "visible")
            # A second and a bit of frames back in front.
            page.wait_for(lambda: page.evaluate("zodiFrames.times.at(-1)") > back + 1200,
                          "frames a second after the page came back", timeout=5)
            times = page.evaluate("zodiFrames.times")
            # Slowed meanwhile (a gap of over half a second between two frames), and a few
            # frames in all, against a hundred a second from a loop that raced.
            behind = [t for t in times if hidden_at + 300 < t <= back]
            self.assertGreater(max(b - a for a, b in zip(times, times[1:])
                                   if hidden_at < b <= back + 200), 500)
            self.assertLessEqual(len(behind), 15, behind)
            # Back in front: its 100 a second (and a little), no more.
            after = [t for t in times if back < t <= back + 1000]
            self.assertLessEqual(len(after), 110)
            self.assertGreater(len(after), 20)
            page.wait_for_screen("game-after", screens.is_game, timeout=5)

    def test_the_screen_stays_awake_while_the_game_runs_and_again_after_the_background(self):
        with Page("awake") as page:
            page.call("Browser.grantPermissions", permissions=["wakeLockScreen"])
            page.call("Page.addScriptToEvaluateOnNewDocument", source=WATCH_WAKE_LOCKS)
            page.open()
            self.assertEqual(page.evaluate("zodiLocks.length"), 0)
            to_menu(page)
            page.wait_for(lambda: page.evaluate("zodiLocks.length === 1 && zodiLocks[0].held"),
                          "the wake lock")
            # Hidden, the browser lets go; shown again, the page takes it again.
            page.behind_another_tab(lambda: page.evaluate("!zodiLocks[0].held"),
                                    "the lock let go in the background")
            page.wait_for(lambda: page.evaluate("zodiLocks.length === 2 && zodiLocks[1].held"),
                          "the wake lock again")
            page.key("Escape")
            page.wait_for(lambda: page.evaluate("!document.getElementById('ended').hidden"),
                          "the ending page")
            page.wait_for(lambda: page.evaluate("!zodiLocks[1].held"), "the lock let go")

    def test_full_screen_keeps_esc_for_the_game_and_back_leaves_full_screen_not_the_page(self):
        with Page("fullscreen") as page:
            to_menu(page)
            page.click_page(*page.evaluate(
                "(() => { const r = document.getElementById('fullscreen').getBoundingClientRect();"
                " return [r.x + r.width / 2, r.y + r.height / 2]; })()"))
            page.wait_for(lambda: page.evaluate("document.fullscreenElement && "
                                                "document.fullscreenElement.id") == "screen",
                          "full screen")
            address = page.evaluate("location.href")
            page.evaluate("history.back()")
            page.wait_for(lambda: page.evaluate("!document.fullscreenElement"),
                          "full screen left")
            self.assertEqual(page.evaluate("location.href"), address)
            page.wait_for_screen("menu-after-back", screens.is_menu, timeout=5)
            # In full screen again, Esc is the game's: the menu ends the program.
            page.click_page(*page.evaluate(
                "(() => { const r = document.getElementById('fullscreen').getBoundingClientRect();"
                " return [r.x + r.width / 2, r.y + r.height / 2]; })()"))
            page.wait_for(lambda: page.evaluate("!!document.fullscreenElement"), "full screen")
            page.key("Escape")
            page.wait_for(lambda: page.evaluate("!document.getElementById('ended').hidden"),
                          "the ending page")

    def test_a_missing_data_file_is_named_on_the_page_and_the_game_then_ends(self):
        with Page("message") as page:
            page.open()
            # Once the data files are in place, before main.
            page.evaluate("Module.onRuntimeInitialized = () => FS.unlink('/uhuhuhu.mp2')")
            page.start_click()
            page.wait_for(lambda: page.evaluate("zodiMessageUp()"), "the message")
            page.keep("message")
            self.assertEqual(page.evaluate("document.getElementById('message-text').textContent"),
                             'Cannot load "uhuhuhu.mp2".')
            # The page goes on meanwhile: no alert() holds it.
            self.assertEqual(page.evaluate("1 + 1"), 2)
            page.key("Return")
            page.wait_for(lambda: page.evaluate("!document.getElementById('ended').hidden"),
                          "the ending page")
            self.assertFalse(page.evaluate("zodiMessageUp()"))


# The page as a phone lays it out: where the canvas is, the turn hint, the scroll and zoom.
LAYOUT = """(() => {
  const r = canvas.getBoundingClientRect();
  const turn = document.getElementById('turn');
  return { canvas: [r.x, r.y, r.width, r.height], width: innerWidth, height: innerHeight,
           turn: getComputedStyle(turn).display !== 'none' && turn.getBoundingClientRect().height > 0,
           scroll: [scrollX, scrollY], zoom: visualViewport.scale };
})()"""


def red(p):
    """The pointer's red."""
    return p[0] > 180 and p[1] < 90 and p[2] < 90


class Files(unittest.TestCase):
    def test_each_file_has_brotli_and_gzip_copies_of_the_same_bytes_and_smaller(self):
        for name in ("index.html", "zodi-vod-odido.js", "zodi-vod-odido.wasm",
                     "zodi-vod-odido.data"):
            with self.subTest(name):
                path = os.path.join(BUILD, name)
                with open(path, "rb") as f:
                    plain = f.read()
                with open(path + ".gz", "rb") as f:
                    gzipped = f.read()
                self.assertEqual(gzip.decompress(gzipped), plain)
                unpacked = subprocess.run(["brotli", "--decompress", "--stdout", path + ".br"],
                                          stdout=subprocess.PIPE, check=True).stdout
                self.assertEqual(unpacked, plain)
                self.assertLess(os.path.getsize(path + ".br"), len(gzipped))
                self.assertLess(len(gzipped), len(plain))


    def test_the_page_names_an_icon_that_it_has(self):
        with Page("icon") as page:
            page.open()
            found = page.evaluate(
                "fetch(document.querySelector('link[rel=icon]').href).then(async (r) => "
                "[r.status, r.headers.get('Content-Type'), "
                "Array.from(new Uint8Array(await r.arrayBuffer()).slice(1, 4))])")
            self.assertEqual(found, [200, "image/png", list(b"PNG")])


class Phone(unittest.TestCase):
    def test_a_finger_plays_the_whole_game_on_a_phone_held_sideways(self):
        with Page("phone") as page:
            page.emulate_phone(844, 390)
            page.open()
            self.assertEqual(page.evaluate("document.getElementById('start').textContent"),
                             "Tap to start")
            self.assertTrue(page.evaluate(
                "document.getElementById('controls').hidden && "
                "!document.getElementById('touch-controls').hidden"))
            layout = page.evaluate(LAYOUT)
            # As high as the phone allows beside the controls' line, 4:3, no turn hint.
            left, top, width, height = layout["canvas"]
            self.assertAlmostEqual(width / height, 4 / 3, delta=0.01)
            self.assertGreater(height, 0.8 * layout["height"])
            self.assertFalse(layout["turn"])

            page.touch_page("touchStart", left + width / 2, top + height / 2)
            page.touch_page("touchEnd")
            page.wait_for_screen("intro", screens.is_dark_starfield, timeout=20)
            page.finger_tap(320, 240)
            page.wait_for_screen("menu", screens.is_menu, timeout=20)

            # One tap on "Zodi Vod Odido": one game, which the tap neither fired in nor ended.
            page.finger_tap(*screens.CAPTION_POINTS[0])
            page.wait_for_screen("game", screens.is_game, timeout=20)
            navigate.wait_for_full_energy(page)
            navigate.wait_for_countdown(page, 2)
            # A finger held over the sky fires, and dragged, the pointer follows it.
            page.finger("touchStart", 200, 150)
            try:
                page.wait_for_screen("firing", lambda s: energy(s) < 300, timeout=5)
                for step in range(1, 11):
                    page.finger("touchMove", 200 + 25 * step, 150 + 5 * step)
                shot = page.wait_for_screen(
                    "dragged", lambda s: s.count(430, 180, 470, 220, red) > 30, timeout=5)
                self.assertEqual(shot.count(180, 130, 220, 170, red), 0, "the pointer stayed")
            finally:
                page.finger("touchEnd")
            navigate.wait_for_full_energy(page, "energy-back")
            # A long press is the fire button: no context menu over the canvas or the page.
            for element in ("canvas", "document.getElementById('bar')"):
                self.assertFalse(page.evaluate(
                    "%s.dispatchEvent(new MouseEvent('contextmenu', "
                    "{bubbles: true, cancelable: true}))" % element), element)
            layout_after = page.evaluate(LAYOUT)
            self.assertEqual(layout_after["scroll"], [0, 0])
            self.assertEqual(layout_after["zoom"], 1)

            # A phone has no key to end the round: it runs its minute, shows the score and
            # hands back to the menu. Then the credits, and a tap back to the menu.
            page.wait_for_screen("menu-after-game", screens.is_menu, timeout=75, interval=0.5)
            page.finger_tap(*screens.CAPTION_POINTS[2])
            page.wait_for_screen("credits", screens.is_credits, timeout=20)
            page.finger_tap(320, 240)
            page.wait_for_screen("menu-after-credits", screens.is_menu, timeout=20)

    def test_held_upright_the_game_is_as_wide_as_the_phone_under_a_hint_to_turn_it(self):
        with Page("phone-upright") as page:
            page.emulate_phone(390, 844)
            to_intro(page)
            layout = page.evaluate(LAYOUT)
            self.assertTrue(layout["turn"])
            left, top, width, height = layout["canvas"]
            self.assertAlmostEqual(width, layout["width"], delta=1)
            self.assertAlmostEqual(width / height, 4 / 3, delta=0.01)


if __name__ == "__main__":
    unittest.main()
