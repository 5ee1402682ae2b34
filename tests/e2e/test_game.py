"""A game as a player plays it: UFOs over the city, the beam, hits, a key to end, the final
score, and back to the menu."""

import unittest

import navigate
import player
import screens
from zodi_e2e import Session, poll


class Game(unittest.TestCase):
    def test_fire_at_ufos_score_end_with_a_key_and_return_to_the_menu(self):
        with Session("game-short") as session:
            navigate.to_game(session)
            gamer = player.Player(session)
            start = session.audio_position()

            # UFOs come down into the sky.
            shot = session.wait_for_screen("ufos", lambda s: gamer.ufos(s), timeout=5)
            session.screenshot("ufos-seen")
            zero_score = player.score_digits(shot)

            # The beam: three bolts from the console to the pointer while a button is held.
            session.move(320, 120)
            for attempt in range(8):
                navigate.wait_for_full_energy(session, "energy-%d" % attempt)
                session.press()
                shot = session.screenshot("beam-%d" % attempt)
                session.release()
                if screens.bolt_pixels(shot, gamer.scene, player.EMITTER, (320, 120)) > 20:
                    break
            else:
                self.fail("no bolt seen while the button was held")

            # Short bursts at the UFOs until the score moves.
            def scored():
                shot = gamer.play_for(2)
                return shot if player.score_digits(shot) != zero_score else None
            poll(scored, "a UFO hit", 25, details=lambda: "%d bursts" % gamer.bursts)
            session.screenshot("scored")
            self.assertGreater(navigate.audio_rms(session, start, session.audio_position()),
                               navigate.AUDIBLE, "music and sounds of the game")

            # A key ends the game: the final score over the last frame, then the menu.
            session.key("space")
            session.wait_for_screen("final-score", player.final_score, timeout=3, interval=0.1)
            session.move(*screens.OUTSIDE_CAPTIONS)
            session.wait_for_screen("menu-again", screens.is_menu, timeout=8)
            session.key("Escape", hold=0.5)
            self.assertEqual(session.wait_exit(timeout=10), 0)
            self.assertEqual(session.screens_named(),
                             ["intro", "menu", "game", "final-score", "menu", "exit 0"])

    def test_the_side_buttons_fire_like_the_others(self):
        with Session("side-buttons") as session:
            navigate.to_game(session, **navigate.QUIET_AUDIO)
            session.move(320, 120)
            # X's buttons 8 and 9: a mouse's back and forward. Firing drains the energy bar,
            # which the console shows over anything that flies.
            for button in (8, 9):
                with self.subTest(button=button):
                    navigate.drain_energy(session, button, "firing-%d" % button)


if __name__ == "__main__":
    unittest.main()
