"""The browser build in Firefox (Gecko, headless, over WebDriver BiDi) and in WebKit (WebKitGTK's
MiniBrowser over WebDriver), beside test_web's Chromium (scripts/web.sh --test runs it after
test_web, on build-web/): the page waits for the player's click, which starts the intro with
its sound, through the page's audio worklet, heard from the browser's own sound server; a key
skips the intro, a click on "Zodi Vod Odido" starts a game, a held button drains its energy, a
key ends it, the menu comes back, and Esc there ends the program and the page says so; and
nothing on the page throws. Each engine's results are under its own name: Firefox, WebKit. Not
part of ./test: it needs the emscripten build."""

import contextlib
import unittest

import navigate
import screens
from navigate import to_menu
from test_web import start_the_intro_with_sound
from web_engines import FirefoxPage, WebKitPage
from zodi_e2e import within

ENDED = "!document.getElementById('ended').hidden"


class Scenarios:
    """The page's scenarios, for the engine whose page class is Page."""

    Page = None

    @contextlib.contextmanager
    def page(self, name):
        """The engine's page, and at the end of the scenario, no error it left uncaught."""
        with self.Page(name) as page:
            yield page
            self.assertEqual(page.errors(), [], "uncaught on the page")

    def test_the_game_waits_for_a_click_then_plays_the_intro_with_sound(self):
        with self.page("intro") as page:
            page.open()
            page.keep("waiting")
            self.assertTrue(page.evaluate("!!document.getElementById('start')"))
            # Nothing of the game runs before the click, for a second of looking: no program,
            # no audio context, nothing heard.
            self.assertIsNone(within(lambda: page.evaluate("typeof Module.SDL2") != "undefined",
                                     timeout=1))
            level = page.wait_for(lambda: (lambda heard: heard[1] >= 1 and [heard[0]])(
                navigate.recording_rms(page.heard, 1)), "a second recorded", timeout=5)[0]
            self.assertLess(level, navigate.AUDIBLE / 10, "sound before the click")

            # What the game gives the browser, and what the browser plays.
            start_the_intro_with_sound(self, page)
            navigate.wait_for_recorded_sound(page.heard, "the intro's music from the speakers")

    def test_the_sound_goes_through_the_pages_audio_worklet_to_the_speakers(self):
        with self.page("worklet") as page:
            start_the_intro_with_sound(self, page)
            self.assertTrue(page.evaluate("zodiAudio.node instanceof AudioWorkletNode"))
            self.assertFalse(page.evaluate("!!Module.SDL2.audio"), "SDL's output opened")
            # The worklet plays on, as it reports, and the sound server hears it.
            played = page.evaluate("zodiAudio.played")
            page.wait_for(lambda: page.evaluate("zodiAudio.played") >= played + 44100,
                          "a second more played by the worklet")
            navigate.wait_for_recorded_sound(page.heard, "the intro's music from the speakers")

    def test_a_game_by_the_mouse_ended_by_a_key_and_the_program_by_esc(self):
        with self.page("game") as page:
            # The start click, the intro, and a key that skips it.
            to_menu(page)
            navigate.choose_game(page)
            self.assertEqual(page.evaluate("document.documentElement.dataset.screen"), "game")
            page.move(320, 150)
            navigate.drain_energy(page)
            # Let go, it fills again.
            navigate.wait_for_full_energy(page, "energy-back")

            # A key ends the game: the final score, then the menu.
            since = len(page.screens_named())
            page.key("space")
            page.move(*screens.OUTSIDE_CAPTIONS)
            navigate.wait_for_named(page, "menu", "menu-again", since, timeout=15)
            page.wait_for_screen("menu-again", screens.is_menu, timeout=5)

            # Esc at the menu ends the program, and the page says so, its sound closed.
            page.key("Escape")
            page.wait_for(lambda: page.evaluate(ENDED), "the ending page")
            page.keep("ended")
            self.assertEqual(page.evaluate("document.documentElement.dataset.screen"), "exit")
            self.assertEqual(page.screens_named(),
                             ["intro", "menu", "game", "final-score", "menu", "exit 0"])
            self.assertFalse(page.evaluate("!!(Module.SDL2.audioContext)"))


class Firefox(Scenarios, unittest.TestCase):
    Page = FirefoxPage


class WebKit(Scenarios, unittest.TestCase):
    Page = WebKitPage


if __name__ == "__main__":
    unittest.main()
