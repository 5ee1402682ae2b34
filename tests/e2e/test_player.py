"""A whole session as a player has it: the intro, the menu, a full 60-second game played for
real, the credits, the intro once more, and Esc. Checks what is seen and heard at each step."""

import time
import unittest

import navigate
import player
import screens
from navigate import AUDIBLE
from zodi_e2e import AUDIO_FRAME_BYTES, AUDIO_RATE, Session

GAME_SECONDS = 60
# A game shows a combo notice more often than not, but three games in a row without one have
# been seen once.
MAX_GAMES = 5


class Player(unittest.TestCase):
    def assertAudible(self, session, start, what):
        self.assertGreater(navigate.audio_rms(session, start, session.audio_position()), AUDIBLE,
                           what)

    def assertFadesOut(self, session, start, what):
        """The level over a fade falls from loud to nearly nothing (before the next screen's
        sound begins)."""
        levels = navigate.audio_levels(session, start, session.audio_position(),
                                       window_seconds=0.2)
        self.assertGreaterEqual(len(levels), 5, what)
        loudest = max(levels[:3])
        self.assertGreater(loudest, AUDIBLE, what)
        self.assertLess(min(levels[3:]), loudest / 4, "%s: %s" % (what, [int(v) for v in levels]))

    def play_whole_game(self, session, game):
        """Plays a game from its first frame to the menu that follows it."""
        gamer = player.Player(session)
        game_started = time.time()
        audio_at_start = session.audio_position()
        first = session.screenshot("game-%d-start" % game)
        zero_score = player.score_digits(first)

        # The last shots come well before the end, so that the fade is heard alone.
        last = gamer.play_for(GAME_SECONDS + 5, fire_until=game_started + GAME_SECONDS - 1.5)
        fade_start = session.audio_position()
        session.screenshot("game-%d-over" % game)
        played = time.time() - game_started
        self.assertGreater(played, GAME_SECONDS - 3, "the game lasted a minute")
        self.assertLess(played, GAME_SECONDS + 3, "the game ended by itself")
        self.assertAudible(session, audio_at_start, "game music and sounds")
        self.assertGreater(gamer.bursts, 10)
        self.assertNotEqual(player.score_digits(last), zero_score, "the score rose")

        # The final score over the last frame, while the music fades out.
        self.assertTrue(player.final_score(last), "the final score is shown")
        session.move(*screens.OUTSIDE_CAPTIONS)
        session.wait_for_screen("menu-after-game-%d" % game, screens.is_menu, timeout=8)
        self.assertFadesOut(session, fade_start, "game music at the end")
        # The beam, the hits, the warning and the song together never clip.
        game_end = session.audio_position()
        full_scale = navigate.audio_full_scale(session, audio_at_start, game_end)
        print("game %d: bursts %d, combo notices seen %d, looks %d, samples %d, at full scale %d" %
              (game, gamer.bursts, gamer.combos_seen, gamer.shots,
               (game_end - audio_at_start) // 2, full_scale))
        self.assertEqual(full_scale, 0, "samples of the game at full scale")
        return gamer

    def test_intro_menu_whole_game_credits_intro_and_exit(self):
        with Session("player-session") as session:
            # The intro, skipped with a key; then whole games, played in short bursts at the
            # UFOs, until one has shown a combo notice (a combo needs five sure shots in a row,
            # and a busy machine makes the aim worse).
            navigate.to_game(session)
            for game in range(1, MAX_GAMES + 1):
                if game > 1:
                    navigate.choose_game(session, "game-%d" % game)
                gamer = self.play_whole_game(session, game)
                if gamer.combos_seen:
                    break
            self.assertGreaterEqual(gamer.combos_seen, 1, "a combo notice was seen")

            # The credits roll to music; a key fades it out and the menu comes back.
            navigate.choose_credits(session)
            # A second of the credits' music heard, which the fade starts from.
            heard_to = navigate.wait_for_sound(session, "credits music", timeout=5)
            session.screenshot("credits-rolling")
            credits_fade = heard_to - AUDIO_RATE * AUDIO_FRAME_BYTES
            navigate.leave_for_menu(session, "menu-after-credits", timeout=8)
            self.assertFadesOut(session, credits_fade, "credits music at the end")

            # "Watch Intro", skipped with a key, then Esc.
            navigate.choose(session, 1, "intro-again")
            navigate.leave_for_menu(session, "menu-last", timeout=10)
            session.key("Escape", hold=0.5)
            self.assertEqual(session.wait_exit(timeout=10), 0)


if __name__ == "__main__":
    unittest.main()
