"""The sound server goes away in the middle of a game and comes back: the game plays on in
silence, and its sound returns a few seconds after the server does. The server is a private
PulseAudio with a null sink, heard through its monitor with parec."""

import array
import math
import os
import subprocess
import time
import unittest

import screens
from sound_server import SINK, SoundServer
from test_game import start_game
from zodi_e2e import AUDIO_FRAME_BYTES, AUDIO_RATE, Session

AUDIBLE = 300  # RMS of 16-bit samples: clearly more than silence
# Sound must be back this long after the server is; the game tries about once a second.
COMES_BACK_WITHIN = 5


class RecordedServer(SoundServer):
    """The server, and what its sink plays recorded into files."""

    def __init__(self, folder):
        super().__init__(folder)
        self.recordings = 0

    def record(self):
        """Starts recording what the sink plays into a new file; returns its path."""
        self.recordings += 1
        path = os.path.join(self.folder, "heard-%d.raw" % self.recordings)
        with open(path, "wb") as out:
            self.recorder = subprocess.Popen(
                ["parec", "-d", SINK + ".monitor", "--format=s16le", "--channels=2",
                 "--rate=%d" % AUDIO_RATE, "--latency-msec=50"],
                env=self.env, stdout=out, stderr=subprocess.DEVNULL)
        return path


def rms(path, seconds):
    """Root mean square of the last `seconds` of a recording, 0 to 32767."""
    with open(path, "rb") as f:
        data = f.read()
    whole = len(data) // AUDIO_FRAME_BYTES * AUDIO_FRAME_BYTES
    data = data[max(0, whole - int(seconds * AUDIO_RATE) * AUDIO_FRAME_BYTES):whole]
    samples = array.array("h")
    samples.frombytes(data[: len(data) // 2 * 2])
    if not samples:
        return 0.0
    return math.sqrt(sum(s * s for s in samples) / len(samples))


class SoundComesBack(unittest.TestCase):
    def test_the_server_stops_mid_game_and_starts_again(self):
        with Session("sound-server") as session:
            server = RecordedServer(session.work)
            try:
                server.start()
                heard = server.record()
                start_game(session, audio_driver="pulseaudio",
                           extra_env={"PULSE_SERVER": server.env["PULSE_SERVER"]})
                time.sleep(3)
                self.assertGreater(rms(heard, 2), AUDIBLE, "the game heard through the server")

                # The server goes; the game plays on without it.
                server.stop()
                time.sleep(3)
                self.assertTrue(session.running(), session.running() or session.ended())
                session.wait_for_screen("game-without-sound", screens.is_game, timeout=5)

                # The server comes back, and so does the game's sound: its music goes on.
                server.start()
                heard = server.record()
                time.sleep(COMES_BACK_WITHIN + 2)
                self.assertGreater(rms(heard, 2), AUDIBLE, "the game heard again")
                session.wait_for_screen("game-with-sound-again", screens.is_game, timeout=5)

                # And it still answers the player: a key ends the game, Esc the program.
                session.key("space")
                session.move(*screens.OUTSIDE_CAPTIONS)
                session.wait_for_screen("menu", screens.is_menu, timeout=15)
                session.key("Escape", hold=0.3)
                self.assertEqual(session.wait_exit(), 0)
            finally:
                server.stop()


if __name__ == "__main__":
    unittest.main()
