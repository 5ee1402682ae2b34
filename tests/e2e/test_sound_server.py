"""The sound server goes away in the middle of a game and comes back: the game plays on in
silence, and its sound returns a few seconds after the server does. The server is a private
PulseAudio with a null sink, heard through its monitor with parec."""

import unittest

import navigate
import screens
from sound_server import RecordedServer
from zodi_e2e import Session

# Sound must be back this long after the server is; the game tries about once a second.
COMES_BACK_WITHIN = 5


class SoundComesBack(unittest.TestCase):
    def test_the_server_stops_mid_game_and_starts_again(self):
        with Session("sound-server") as session:
            server = RecordedServer(session.work)
            try:
                server.start()
                heard = server.record()
                navigate.to_game(session, audio_driver="pulseaudio",
                                 extra_env={"PULSE_SERVER": server.env["PULSE_SERVER"]})
                navigate.wait_for_recorded_sound(heard, "the game heard through the server")

                # The server goes; the game plays on without it, three seconds by its clock.
                server.stop()
                navigate.wait_for_countdown(session, 3, "game-without-sound")
                self.assertTrue(session.running(), session.running() or session.ended())

                # The server comes back, and so does the game's sound: its music goes on.
                server.start()
                heard = server.record()
                navigate.wait_for_recorded_sound(heard, "the game heard again",
                                                 timeout=COMES_BACK_WITHIN + 2)
                session.wait_for_screen("game-with-sound-again", screens.is_game, timeout=5)

                # And it still answers the player: a key ends the game, Esc the program.
                navigate.leave_for_menu(session, timeout=15)
                session.key("Escape", hold=0.3)
                self.assertEqual(session.wait_exit(), 0)
            finally:
                server.stop()


if __name__ == "__main__":
    unittest.main()
