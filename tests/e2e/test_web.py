"""The browser build in headless Chromium (scripts/web.sh --test runs it on build-web/): the page
waits for the player's click, as browsers want before any sound, then the game plays on its
canvas with its sound, and the keys and the mouse reach it. Not part of ./test: it needs the
emscripten build."""

import time
import unittest

import screens
from web_page import Page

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

    def test_a_key_skips_the_intro_and_a_click_on_the_first_caption_starts_a_game(self):
        with Page("game") as page:
            to_menu(page)
            page.click(*screens.CAPTION_POINTS[0])
            page.wait_for_screen("game", screens.is_game, timeout=10)


if __name__ == "__main__":
    unittest.main()
