"""The browser build in headless Chromium (scripts/web.sh --test runs it on build-web/): the page
waits for the player's click, as browsers want before any sound, then the game plays on its
canvas with its sound, the keys and the mouse reach it (menu, credits, a game with its beam); a
message shows on the page, and the program's end leaves a page that offers a new game. Not part
of ./test: it needs the emscripten build."""

import time
import unittest

import screens
from web_page import WATCH_FRAMES, Page

# Peak of the samples the page's audio node gives the browser: clearly more than silence.
AUDIBLE = 0.05

# The console's energy bar, full: pale from x 270 to 370 on rows 447 to 455.
ENERGY_BAR = (260, 445, 380, 458)


def energy(shot):
    return shot.count(*ENERGY_BAR, lambda p: min(p) > 200)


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


def start(page):
    """Opens the page, clicks its "Click to start" and waits for the intro."""
    page.open()
    left, top, width, height = page.canvas_box()
    page.click_page(left + width / 2, top + height / 2)
    return page.wait_for_screen("intro", lambda s: not screens.is_black(s), timeout=20)


def to_menu(page):
    start(page)
    page.key("Enter", "Enter", 13)
    page.mouse("mouseMoved", *screens.OUTSIDE_CAPTIONS)
    return page.wait_for_screen("menu", screens.is_menu, timeout=10)


class Browser(unittest.TestCase):
    def test_the_game_waits_for_a_click_then_plays_the_intro_with_sound(self):
        with Page("intro") as page:
            page.open()
            page.screenshot("waiting")
            self.assertTrue(page.evaluate("!!document.getElementById('start')"))
            # Nothing of the game runs before the click: no program, no audio context.
            time.sleep(1)
            self.assertEqual(page.evaluate("typeof Module.SDL2"), "undefined")

            start(page)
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
                start(page)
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
            page.click(*screens.CAPTION_POINTS[0])
            page.wait_for_screen("game", screens.is_game, timeout=10)
            full = page.wait_for(lambda: energy(page.picture()) > 800, "the energy bar full")
            self.assertTrue(full)
            page.mouse("mouseMoved", 320, 150)
            page.mouse("mousePressed", 320, 150, button="left", buttons=1)
            try:
                page.wait_for(lambda: energy(page.picture()) < 300, "the energy drained",
                              timeout=5)
                page.screenshot("firing")
            finally:
                page.mouse("mouseReleased", 320, 150, button="left")
            # Let go, it fills again.
            page.wait_for(lambda: energy(page.picture()) > 800, "the energy back", timeout=10)

    def test_the_credits_roll_and_a_key_brings_the_menu_back(self):
        with Page("credits") as page:
            to_menu(page)
            page.click(*screens.CAPTION_POINTS[2])
            shot = page.wait_for_screen(
                "credits", lambda s: screens.credits_text_rows(s) and not screens.is_menu(s))
            first_rows = screens.credits_text_rows(shot)
            # They scroll up.
            page.wait_for(lambda: min(screens.credits_text_rows(page.picture()) or [480])
                          < min(first_rows), "the credits rolling", timeout=5)
            page.key("Enter", "Enter", 13)
            page.mouse("mouseMoved", *screens.OUTSIDE_CAPTIONS)
            page.wait_for_screen("menu-after-credits", screens.is_menu, timeout=10)

    def test_esc_or_exit_at_the_menu_ends_the_program_and_the_page_offers_a_new_game(self):
        ways = (("esc", lambda page: page.key("Escape", "Escape", 27)),
                ("exit-caption", lambda page: page.click(*screens.CAPTION_POINTS[3])))
        for name, leave in ways:
            with self.subTest(name), Page("exit-" + name) as page:
                to_menu(page)
                self.assertTrue(page.evaluate("!!Module.SDL2.audioContext"))
                leave(page)
                page.wait_for(lambda: page.evaluate("!document.getElementById('ended').hidden"),
                              "the ending page")
                page.screenshot("ended")
                # SDL's exit hook closed the output: no audio context is left running.
                self.assertFalse(page.evaluate("!!(Module.SDL2.audioContext)"))
                page.click_page(*page.evaluate(
                    "(() => { const r = document.getElementById('again').getBoundingClientRect();"
                    " return [r.x + r.width / 2, r.y + r.height / 2]; })()"))
                page.wait_for(lambda: page.evaluate("!!document.getElementById('start')"),
                              "a fresh page")
                start(page)

    def test_a_game_in_a_background_tab_never_races_to_catch_up(self):
        # A background tab's timers come late, about once a second: each late turn gives one
        # frame, not a burst of all the frames missed since, and back in front the game goes on
        # at its own pace.
        with Page("background") as page:
            page.call("Page.addScriptToEvaluateOnNewDocument", source=WATCH_FRAMES)
            to_menu(page)
            page.click(*screens.CAPTION_POINTS[0])
            page.wait_for_screen("game", screens.is_game, timeout=10)
            hidden_at = page.evaluate("performance.now()")
            page.behind_another_tab(3)
            back = page.evaluate("performance.now()")
            self.assertEqual(page.evaluate("document.visibilityState"), "visible")
            time.sleep(1.5)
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

    def test_a_missing_data_file_is_named_on_the_page_and_the_game_then_ends(self):
        with Page("message") as page:
            page.open()
            # Once the data files are in place, before main.
            page.evaluate("Module.onRuntimeInitialized = () => FS.unlink('/uhuhuhu.mp2')")
            left, top, width, height = page.canvas_box()
            page.click_page(left + width / 2, top + height / 2)
            page.wait_for(lambda: page.evaluate("zodiMessageUp()"), "the message")
            page.screenshot("message")
            self.assertEqual(page.evaluate("document.getElementById('message-text').textContent"),
                             'Cannot load "uhuhuhu.mp2".')
            # The page goes on meanwhile: no alert() holds it.
            self.assertEqual(page.evaluate("1 + 1"), 2)
            page.key("Enter", "Enter", 13)
            page.wait_for(lambda: page.evaluate("!document.getElementById('ended').hidden"),
                          "the ending page")
            self.assertFalse(page.evaluate("zodiMessageUp()"))


if __name__ == "__main__":
    unittest.main()
