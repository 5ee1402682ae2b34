"""The screens around the game as a player meets them: intro, menu, credits, Exit."""

import time
import unittest

import screens
from zodi_e2e import Session

AUDIBLE = 300  # RMS of 16-bit samples: clearly more than silence


class FrontEnd(unittest.TestCase):
    def listen(self, session, seconds):
        start = session.audio_position()
        time.sleep(seconds)
        return session.audio_rms(start, session.audio_position())

    def test_intro_menu_credits_intro_again_and_exit(self):
        with Session("frontend-tour") as session:
            session.start()

            # The intro's first phase: stars, and the alien sound from 1.4 s on.
            session.wait_for_screen("intro-stars", screens.is_dark_starfield, timeout=10)
            time.sleep(1.5)
            self.assertGreater(self.listen(session, 1.0), AUDIBLE, "intro sound")

            # A key skips the rest; the closing effect leads to the menu.
            session.key("space")
            session.move(*screens.OUTSIDE_CAPTIONS)
            session.wait_for_screen("menu", screens.is_menu, timeout=10)
            self.assertGreater(self.listen(session, 1.0), AUDIBLE, "menu tune")

            # The highlight follows the pointer over each caption.
            for i, point in enumerate(screens.CAPTION_POINTS):
                session.move(*point)
                session.wait_for_screen("menu-hover-%d" % i,
                                        lambda s: screens.highlighted_caption(s) == i, timeout=5)

            # "Credits": the names roll up over the stars to music, and a key ends the roll.
            session.click(*screens.CAPTION_POINTS[2], hold=0.2)
            shot = session.wait_for_screen(
                "credits", lambda s: screens.credits_text_rows(s) and not screens.is_menu(s),
                timeout=15)
            first_rows = screens.credits_text_rows(shot)
            self.assertGreater(self.listen(session, 1.0), AUDIBLE, "credits music")
            later = session.screenshot("credits-later")
            self.assertLess(min(screens.credits_text_rows(later)), min(first_rows),
                            "the text moves up")
            session.key("space")
            session.move(*screens.OUTSIDE_CAPTIONS)
            session.wait_for_screen("menu-after-credits", screens.is_menu, timeout=10)

            # "Watch Intro" plays the intro again from its start.
            session.click(*screens.CAPTION_POINTS[1], hold=0.2)
            session.wait_for_screen("intro-again", screens.is_dark_starfield, timeout=10)
            session.key("space")
            session.move(*screens.OUTSIDE_CAPTIONS)
            session.wait_for_screen("menu-after-intro", screens.is_menu, timeout=10)

            # Esc ends the program.
            session.key("Escape", hold=0.5)
            self.assertEqual(session.wait_exit(timeout=10), 0)

    def test_the_intro_left_alone_reaches_the_news_and_then_the_menu(self):
        with Session("frontend-whole-intro") as session:
            session.start()
            session.wait_for_screen("news", screens.is_news, timeout=15, interval=0.5)
            self.assertGreater(self.listen(session, 1.5), AUDIBLE, "newsreader")
            session.move(*screens.OUTSIDE_CAPTIONS)
            session.wait_for_screen("menu", screens.is_menu, timeout=20, interval=0.5)
            session.click(*screens.CAPTION_POINTS[3], hold=0.2)
            self.assertEqual(session.wait_exit(timeout=10), 0)


if __name__ == "__main__":
    unittest.main()
