"""A game as a player plays it: UFOs over the city, the beam, hits, a key to end, the final
score, and back to the menu."""

import time
import unittest

import player
import screens
from zodi_e2e import Session

AUDIBLE = 300


def start_game(session, **start):
    """Starts the game (with Session.start's options), skips the intro and chooses a game."""
    session.start(**start)
    session.wait_for_screen("intro", lambda s: not screens.is_black(s), timeout=10)
    session.key("space")
    session.move(*screens.OUTSIDE_CAPTIONS)
    session.wait_for_screen("menu", screens.is_menu, timeout=10)
    session.click(*screens.CAPTION_POINTS[0], hold=0.2)
    return session.wait_for_screen("game", screens.is_game, timeout=10)


class Game(unittest.TestCase):
    def test_fire_at_ufos_score_end_with_a_key_and_return_to_the_menu(self):
        with Session("game-short") as session:
            start_game(session)
            gamer = player.Player(session)
            start = session.audio_position()

            # UFOs come down into the sky.
            shot = session.wait_for_screen("ufos", lambda s: gamer.ufos(s), timeout=5)
            session.screenshot("ufos-seen")
            zero_score = player.score_digits(shot)

            # The beam: three bolts from the console to the pointer while a button is held.
            session.move(320, 120)
            time.sleep(0.2)
            for attempt in range(8):
                session.button_down()
                shot = session.screenshot("beam-%d" % attempt)
                session.button_up()
                if screens.bolt_pixels(shot, gamer.scene, player.EMITTER, (320, 120)) > 20:
                    break
                time.sleep(1.2)  # let the energy come back
            else:
                self.fail("no bolt seen while the button was held")

            # Short bursts at the UFOs until the score moves.
            deadline = time.time() + 25
            while time.time() < deadline:
                shot = gamer.play_for(2)
                if player.score_digits(shot) != zero_score:
                    break
            else:
                self.fail("no UFO hit in 25 s")
            session.screenshot("scored")
            self.assertGreater(session.audio_rms(start, session.audio_position()), AUDIBLE,
                               "music and sounds of the game")

            # A key ends the game: the final score over the last frame, then the menu.
            session.key("space")
            session.wait_for_screen("final-score", player.final_score, timeout=3, interval=0.1)
            session.move(*screens.OUTSIDE_CAPTIONS)
            session.wait_for_screen("menu-again", screens.is_menu, timeout=8)
            session.key("Escape", hold=0.5)
            self.assertEqual(session.wait_exit(timeout=10), 0)


if __name__ == "__main__":
    unittest.main()
