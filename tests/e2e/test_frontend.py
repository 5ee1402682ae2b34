"""The screens around the game as a player meets them: intro, menu, credits, Exit."""

import unittest

import navigate
import screens
from zodi_e2e import Session


class FrontEnd(unittest.TestCase):
    def test_intro_menu_credits_intro_again_and_exit(self):
        with Session("frontend-tour") as session:
            session.start()

            # The intro's first phase: stars, and the alien sound from 1.4 s on.
            navigate.wait_for_named(session, "intro", "intro-stars", timeout=10)
            navigate.wait_for_sound(session, "intro sound", timeout=5)

            # A key skips the rest; the closing effect leads to the menu.
            navigate.leave_for_menu(session, timeout=10)
            navigate.wait_for_sound(session, "menu tune", timeout=5)

            # The highlight follows the pointer over each caption.
            for i, point in enumerate(screens.CAPTION_POINTS):
                session.move(*point)
                session.wait_for_screen("menu-hover-%d" % i,
                                        lambda s: screens.highlighted_caption(s) == i, timeout=5)

            # "Credits": the names roll up over the stars to music, and a key ends the roll.
            shot = navigate.choose_credits(session)
            first_rows = screens.credits_text_rows(shot)
            navigate.wait_for_sound(session, "credits music", timeout=5)
            later = session.screenshot("credits-later")
            self.assertLess(min(screens.credits_text_rows(later)), min(first_rows),
                            "the text moves up")
            navigate.leave_for_menu(session, "menu-after-credits", timeout=10)

            # "Watch Intro" plays the intro again from its start.
            navigate.choose(session, 1, "intro-again")
            navigate.leave_for_menu(session, "menu-after-intro", timeout=10)

            # Esc ends the program.
            session.key("Escape", hold=0.5)
            self.assertEqual(session.wait_exit(timeout=10), 0)
            # The game named each screen as it showed it; the intro skipped before its news.
            self.assertEqual(session.screens_named(),
                             ["intro", "menu", "credits", "menu", "intro", "menu", "exit 0"])

    def test_the_intro_left_alone_reaches_the_news_and_then_the_menu(self):
        with Session("frontend-whole-intro") as session:
            session.start()
            navigate.wait_for_named(session, "news", timeout=15)
            navigate.wait_for_sound(session, "newsreader", seconds=1.5, timeout=5)
            session.move(*screens.OUTSIDE_CAPTIONS)
            session.wait_for_screen("menu", screens.is_menu, timeout=20, interval=0.5)
            session.click(*screens.CAPTION_POINTS[3], hold=0.2)
            self.assertEqual(session.wait_exit(timeout=10), 0)
            self.assertEqual(session.screens_named(), ["intro", "news", "menu", "exit 0"])


if __name__ == "__main__":
    unittest.main()
