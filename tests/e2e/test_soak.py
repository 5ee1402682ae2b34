"""Many rounds in one process: menu -> a game ended by a key -> the credits ended by a key ->
the intro ended by a key, each chosen by a key. Under AddressSanitizer nothing may leak (its leak check at the exit
makes the status non-zero). In the plain build the resident memory after the last round stays
within 2 MB of that after the first; under AddressSanitizer it is only reported, since that
allocator keeps pages per size class and grows in a saw-tooth of up to about 2 MB on its own."""

import os
import time
import unittest

import navigate
import screens
from zodi_e2e import Session, status_kb

# ./test runs 30 rounds; scripts/soak.sh sets more.
CYCLES = int(os.environ.get("ZODI_SOAK_CYCLES", "30"))
CHECK_RESIDENT_MEMORY = os.environ.get("ZODI_SOAK_CHECK_RSS", "1") == "1"
RSS_GROWTH_LIMIT_KB = 2 * 1024


class Soak(unittest.TestCase):
    def choose_by_key(self, session, caption, label):
        """Hovers a caption and presses a key, which ends the menu with that caption; once the
        menu has gone (while the chosen screen loads, the menu's last frame is still on the
        screen), another key ends the chosen screen."""
        session.wait_for_screen(label, screens.has_menu_title, timeout=30, interval=0.25,
                                keep=False)
        navigate.choose_by_key(session, caption)
        session.wait_for_screen(label + "-left", lambda s: not screens.has_menu_title(s), timeout=30,
                                interval=0.1, keep=False)
        session.key("a", hold=0.05)

    def test_rounds_leave_nothing_behind(self):
        with Session("soak") as session:
            navigate.to_intro(session)
            session.key("space")
            rss = []
            started = time.time()
            for cycle in range(CYCLES):
                self.choose_by_key(session, 0, "menu")
                self.choose_by_key(session, 2, "menu")
                self.choose_by_key(session, 1, "menu")
                rss.append(status_kb(session.game.pid, "VmRSS"))
            session.wait_for_screen("menu", screens.is_menu, timeout=30, interval=0.1)
            session.key("Escape", hold=0.5)
            self.assertEqual(session.wait_exit(timeout=60), 0, session.stderr[-3000:])
            print("%d cycles in %.0f s; resident memory %d kB after the first, %d kB after the "
                  "last" % (CYCLES, time.time() - started, rss[0], rss[-1]))
            print("resident memory after each round (kB):", rss)
            if CHECK_RESIDENT_MEMORY:
                self.assertLessEqual(rss[-1] - rss[0], RSS_GROWTH_LIMIT_KB)


if __name__ == "__main__":
    unittest.main()
