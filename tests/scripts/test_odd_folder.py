"""./play from a copy of the tree in a folder whose path has spaces and letters outside ASCII, as
a player's "My Games/Zodï Vod" has: it builds the game and its data there and starts it (with no
display: the three start-up messages, then status 0). Run from another folder, as from a file
manager or another terminal."""

import os
import shutil
import subprocess
import tempfile
import unittest

ROOT = os.path.realpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
# The game's own texts when no display can be had, one a line on standard error.
START_UP_MESSAGES = [
    "Can't set a hicolor or true color display mode. Using windowed mode instead.",
    "I'm really sorry. It seems like there's no DirectX installed.",
    "That's absolutly my fault. For some reason I can't set a graphics mode.",
]


def copy_tree(destination):
    """The tree as it is now (committed or not, less what git ignores) into destination."""
    listed = subprocess.run(["git", "-C", ROOT, "ls-files", "-z", "--cached", "--others",
                             "--exclude-standard"], stdout=subprocess.PIPE, check=True).stdout
    for name in listed.decode().split("\0"):
        source = os.path.join(ROOT, name)
        if not name or not os.path.isfile(source):
            continue  # a file deleted but not yet committed
        target = os.path.join(destination, name)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copy2(source, target)


class OddFolder(unittest.TestCase):
    def test_play_builds_and_starts_the_game_in_a_folder_with_spaces_and_accents(self):
        with tempfile.TemporaryDirectory() as home:
            tree = os.path.join(home, "My Games", "Zodï Vod")
            copy_tree(tree)
            env = {k: v for k, v in os.environ.items()
                   if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
            played = subprocess.run([os.path.join(tree, "play")], cwd=home, env=env,
                                    stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                    timeout=1500)
            out = played.stdout.decode(errors="replace")
            err = played.stderr.decode(errors="replace")
            self.assertEqual(played.returncode, 0, out[-3000:] + err[-3000:])
            self.assertTrue(os.path.isfile(os.path.join(tree, "build", "data", "gfx.dat")))
            messages = err.splitlines()[-3:]
            self.assertEqual(len(messages), 3, err[-3000:])
            for line, expected in zip(messages, START_UP_MESSAGES):
                self.assertTrue(line.startswith(expected), "%r: %r" % (expected, line))


if __name__ == "__main__":
    unittest.main()
