"""shellcheck on every shell script of the tree: those named .sh (the sourced ones say their shell
in a directive) and every file whose first line names sh or bash."""

import os
import subprocess
import unittest

ROOT = os.path.realpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))


def shell_scripts():
    names = subprocess.run(["git", "-C", ROOT, "ls-files", "-z", "--cached", "--others",
                            "--exclude-standard"], stdout=subprocess.PIPE,
                           check=True).stdout.decode().split("\0")
    found = []
    for name in names:
        path = os.path.join(ROOT, name)
        if not name or not os.path.isfile(path):
            continue
        with open(path, "rb") as f:
            first = f.readline()
        if name.endswith(".sh") or (first.startswith(b"#!") and
                                    first.split(b"/")[-1].split()[-1] in (b"sh", b"bash")):
            found.append(name)
    return found


class ShellCheck(unittest.TestCase):
    def test_every_shell_script_is_clean(self):
        scripts = shell_scripts()
        for expected in ("play", "test", ".ci/run", "scripts/setup.sh"):
            self.assertIn(expected, scripts)
        checked = subprocess.run(["shellcheck", *scripts], cwd=ROOT, stdout=subprocess.PIPE,
                                 stderr=subprocess.STDOUT, text=True)
        self.assertEqual(checked.returncode, 0, checked.stdout)


if __name__ == "__main__":
    unittest.main()
