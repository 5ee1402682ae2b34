"""scripts/setup.sh's way with apt-get while another program holds the package manager's lock: it
says so once, tries again, and gives up with a message only after its wait. A stand-in apt-get
on PATH answers as apt-get does when the lock is held."""

import os
import subprocess
import tempfile
import unittest

SETUP = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts",
                     "setup.sh")

# Fails as apt-get does on a held lock for the first $locked calls (all of them for -1), then
# does what $then says; counts its calls in $calls.
STAND_IN = """#!/bin/sh
n=$(($(cat "$calls" 2>/dev/null || echo 0) + 1))
echo $n >"$calls"
if [ "$locked" -lt 0 ] || [ $n -le "$locked" ]; then
    echo "E: Could not get lock /var/lib/apt/lists/lock. It is held by process 4242 (apt-get)" >&2
    exit 100
fi
eval "$then"
"""


def zodi_apt(folder, locked, then="echo done", wait=60):
    stand_in = os.path.join(folder, "apt-get")
    with open(stand_in, "w") as f:
        f.write(STAND_IN)
    os.chmod(stand_in, 0o755)
    calls = os.path.join(folder, "calls")
    env = dict(os.environ, PATH=folder + os.pathsep + os.environ["PATH"], calls=calls,
               locked=str(locked), then=then, ZODI_APT_LOCK_WAIT=str(wait))
    done = subprocess.run(["bash", "-c", 'source "$0" && zodi_apt update -q', SETUP],
                          env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                          timeout=60)
    with open(calls) as f:
        return done, int(f.read())


class PackageManagerLock(unittest.TestCase):
    def test_a_held_lock_is_waited_for_and_said_once(self):
        with tempfile.TemporaryDirectory() as folder:
            done, calls = zodi_apt(folder, locked=2)
            self.assertEqual(done.returncode, 0, done.stderr)
            self.assertEqual(calls, 3)
            self.assertEqual(done.stdout.count("Waiting for the package manager"), 1,
                             done.stdout)
            self.assertIn("process 4242 (apt-get)", done.stdout)
            self.assertTrue(done.stdout.endswith("done\n"), done.stdout)
            self.assertEqual(done.stderr, "")

    def test_a_lock_held_past_the_wait_fails_with_a_message(self):
        with tempfile.TemporaryDirectory() as folder:
            done, calls = zodi_apt(folder, locked=-1, wait=3)
            self.assertNotEqual(done.returncode, 0)
            self.assertGreater(calls, 1)
            self.assertIn("The package manager stayed busy for 3 s", done.stderr)

    def test_any_other_failure_is_apt_gets_own_at_once(self):
        with tempfile.TemporaryDirectory() as folder:
            done, calls = zodi_apt(folder, locked=0,
                                   then="echo 'E: Unable to locate package nosuch' >&2; exit 100")
            self.assertEqual(done.returncode, 100)
            self.assertEqual(calls, 1)
            self.assertIn("Unable to locate package nosuch", done.stderr)
            self.assertNotIn("Waiting", done.stdout)


if __name__ == "__main__":
    unittest.main()
