"""Start-up as a process: the display fallbacks, the sound start and a missing data file."""

import os
import tempfile
import unittest

from zodi_e2e import Session

NO_FULLSCREEN = "Can't set a hicolor or true color display mode.\nUsing windowed mode instead."
NO_WINDOW = ("I'm really sorry. It seems like there's no DirectX installed.\n"
             "I'll do my very best to run anyway.\nYou might want to download DirectX from ")
NO_MODE = "That's absolutly my fault. For some reason I can't set a graphics mode."


def dead_display():
    """An X display that no server holds: no socket or lock of its number."""
    number = next(n for n in range(700, 1000)
                  if not os.path.exists("/tmp/.X11-unix/X%d" % n) and
                  not os.path.exists("/tmp/.X%d-lock" % n))
    return ":%d" % number


class StartUp(unittest.TestCase):
    def test_without_any_display_three_messages_come_in_order_and_the_status_is_0(self):
        # No display named at all; or an X display named that is not there, with no Wayland
        # display to be had either (whose library would complain of XDG_RUNTIME_DIR).
        cases = [
            ("none", {}),
            ("dead", {"DISPLAY": dead_display(), "XDG_RUNTIME_DIR": None, "WAYLAND_DISPLAY": None}),
        ]
        for label, environment in cases:
            # Start-up ends before any data file is read, so any folder will do.
            with self.subTest(display=label), \
                    Session("startup-no-display-" + label, with_display=False) as session:
                session.game_env = environment
                session.start(folder=session.work)
                self.assertEqual(session.wait_exit(), 0)
                # Without a display each message is one line on standard error, and nothing
                # else.
                lines = session.stderr.splitlines()
                self.assertEqual(len(lines), 3, session.stderr)
                self.assertEqual(lines[0], NO_FULLSCREEN.replace("\n", " "))
                self.assertTrue(lines[1].startswith(NO_WINDOW.replace("\n", " ")), lines[1])
                self.assertRegex(lines[1][len(NO_WINDOW):], r"^https?://\S+$")
                self.assertEqual(lines[2], NO_MODE)
                self.assertEqual(session.stdout, "")

    def test_without_audio_output_the_sound_error_is_shown_and_the_status_is_1(self):
        with Session("startup-no-audio") as session:
            session.start(folder=session.work, audio_driver="no-such-driver")
            self.assertEqual(session.message_box(), "Error initializing output device.")
            self.assertEqual(session.wait_exit(), 1)

    def test_a_missing_data_file_is_named_and_the_status_is_1(self):
        # An empty folder: the intro's first load is the first to fail; the missing
        # palette picture before it is no error.
        with Session("startup-missing-data") as session, tempfile.TemporaryDirectory() as empty:
            session.start(folder=empty)
            self.assertEqual(session.message_box(), 'Cannot load "uhuhuhu.mp2".')
            self.assertEqual(session.wait_exit(), 1)
            self.assertEqual(session.screens_named(), ["message", "exit 1"])


if __name__ == "__main__":
    unittest.main()
