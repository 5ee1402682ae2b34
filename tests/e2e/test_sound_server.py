"""The sound server goes away in the middle of a game and comes back: the game plays on in
silence, and its sound returns a few seconds after the server does. A server that hangs before
the game starts holds neither the player's close nor the game's word on it. The server is a
private PulseAudio with a null sink, heard through its monitor with parec."""

import signal
import subprocess
import time
import unittest

import navigate
import screens
from navigate import error_lines, game_window
from sound_server import RecordedServer, SoundServer
from zodi_e2e import Session, poll

# Sound must be back this long after the server is; the game tries about once a second.
COMES_BACK_WITHIN = 5
# A close ends the game this soon, also while it waits for the sound server.
CLOSE_WITHIN = 1.0
# The player reads why there is no sound this soon after the game starts.
MESSAGE_WITHIN = 10
NO_OUTPUT_MESSAGE = "Error initializing output device."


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


class AServerThatHangs(unittest.TestCase):
    """The server is stopped before the game starts: its socket takes the game's connection and
    nothing answers it."""

    def start_at_hung_server(self, session, server):
        """Starts the server, hangs it, then starts the game on it; returns when the game
        started."""
        server.start()
        server.hang()
        started = time.time()
        session.start(audio_driver="pulseaudio",
                      extra_env={"PULSE_SERVER": server.env["PULSE_SERVER"]})
        return started

    def wait_for_the_game_at_the_server(self, session, server):
        """Waits until the game, its window up, waits for the server to answer."""
        def knocking():
            if not session.running():
                raise AssertionError("the game did not wait for the server: %s" %
                                     session.ended())
            return server.callers_waiting() > 0 and game_window(session)
        return poll(knocking, "the game waiting for the sound server", timeout=20,
                    details=session.still_running)

    def test_a_close_while_the_output_opens_ends_the_game_at_once(self):
        # How the close comes, and whether the player clicked on the black window first.
        cases = [("SIGTERM", False), ("wmctrl", False), ("wmctrl", True)]
        for how, clicked in cases:
            label = how + ("-after-a-click" if clicked else "")
            with self.subTest(how=how, clicked=clicked), \
                    Session("hung-server-close-" + label, window_manager=True) as session:
                server = SoundServer(session.work)
                try:
                    self.start_at_hung_server(session, server)
                    window = self.wait_for_the_game_at_the_server(session, server)
                    if clicked:
                        session.click(320, 240)
                    started = time.time()
                    if how == "wmctrl":
                        # The window manager asks the window to close (WM_DELETE_WINDOW).
                        subprocess.run(["wmctrl", "-i", "-c", window], env=session.env,
                                       check=True)
                    else:
                        session.game.send_signal(signal.SIGTERM)
                    status = session.wait_exit(timeout=10)
                    seconds = time.time() - started
                    self.assertEqual(status, 0, session.stderr[-2000:])
                    self.assertLess(seconds, CLOSE_WITHIN)
                    self.assertEqual(error_lines(session), [])
                    print("%s while the output opens: ended in %.3f s" % (label, seconds))
                finally:
                    server.stop()

    def test_the_game_gives_up_on_the_server_with_the_no_output_message(self):
        cases = [("Return", False), ("click", True)]
        for how, window_manager in cases:
            with self.subTest(close_box=how, window_manager=window_manager), \
                    Session("hung-server-box-" + how, window_manager=window_manager) as session:
                server = SoundServer(session.work)
                try:
                    started = self.start_at_hung_server(session, server)
                    text = session.message_box(timeout=MESSAGE_WITHIN, close=False)
                    seconds = time.time() - started
                    self.assertEqual(text, NO_OUTPUT_MESSAGE)
                    self.assertLess(seconds, MESSAGE_WITHIN)
                    session.close_message_box(session.message_box_window(), how=how)
                    self.assertEqual(session.wait_exit(timeout=10), 1)
                    self.assertEqual(error_lines(session), [NO_OUTPUT_MESSAGE])
                    print("the message after %.1f s, closed by %s" % (seconds, how))
                finally:
                    server.stop()


if __name__ == "__main__":
    unittest.main()
