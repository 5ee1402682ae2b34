"""scripts/cross.sh, which builds the cross builds' libraries into a shared cache: a download that
fails stops the run with its address, a failed build shows its whole log, and two runs at once
build a library once and leave it whole. A small stand-in library (a tarball of one file, its
build step a few lines of shell) stands for the real ones."""

import hashlib
import io
import os
import selectors
import shlex
import subprocess
import tarfile
import tempfile
import time
import unittest

CROSS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts",
                     "cross.sh")
DEADLINE = 30


def script(cache, uri, sha256, build_step):
    """A run of cross.sh that builds the library openmpt from `uri`, with `build_step` as the body
    of its build step (run in the unpacked source, the prefix as $1), then prints its prefix."""
    return f"""
cache={shlex.quote(cache)}
lib_exports=(marks)
source {shlex.quote(CROSS)}
libraries=(openmpt)
lib_uri[openmpt]={shlex.quote(uri)}
lib_sha256[openmpt]={shlex.quote(sha256)}
library_key_extra() {{ :; }}
build_openmpt() {{
{build_step}
}}
build_libraries
echo "prefix: ${{prefixes[0]}}"
"""


def run(text, marks, **options):
    return subprocess.Popen(["bash", "-c", text], env=dict(os.environ, marks=marks),
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                            **options)


def read_until(process, words):
    """What the run printed up to the first line that holds `words`, read as it comes (from the
    pipe itself: a buffered reader could hold the line while the run waits); fails when the run
    has not printed it within the deadline."""
    deadline = time.monotonic() + DEADLINE
    read = b""
    with selectors.DefaultSelector() as selector:
        selector.register(process.stdout, selectors.EVENT_READ)
        while words.encode() not in read:
            left = deadline - time.monotonic()
            if left <= 0 or not selector.select(left):
                raise AssertionError("no %r within %d s, after:\n%s" % (words, DEADLINE,
                                                                       read.decode()))
            chunk = os.read(process.stdout.fileno(), 4096)
            if not chunk:
                raise AssertionError("the run ended without %r:\n%s" % (words, read.decode()))
            read += chunk
    return read.decode()


class Cross(unittest.TestCase):
    def setUp(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        self.folder = folder.name
        self.cache = os.path.join(self.folder, "cache")
        self.marks = os.path.join(self.folder, "marks")
        os.mkdir(self.marks)
        # The stand-in's tarball: one folder holding one file, as upstream tarballs are.
        self.tarball = os.path.join(self.folder, "libopenmpt_0.6.9.orig.tar.gz")
        with tarfile.open(self.tarball, "w:gz") as tar:
            content = b"the library's source\n"
            entry = tarfile.TarInfo("libopenmpt-0.6.9/source.txt")
            entry.size = len(content)
            tar.addfile(entry, io.BytesIO(content))
        with open(self.tarball, "rb") as f:
            self.sha256 = hashlib.sha256(f.read()).hexdigest()
        self.uri = "file://" + self.tarball

    def test_a_download_that_fails_stops_the_run_naming_its_address(self):
        uri = "file://" + os.path.join(self.folder, "nowhere", "libopenmpt_0.6.9.orig.tar.gz")
        text = script(self.cache, uri, self.sha256, 'touch "$marks/built"') + "echo carried on"
        done = run(text, self.marks)
        output, _ = done.communicate(timeout=DEADLINE)
        self.assertNotEqual(done.returncode, 0, output)
        self.assertIn("openmpt: could not fetch " + uri, output)
        # Nothing after the failed download: no unpacking, no build, no later step.
        self.assertNotIn("tar:", output)
        self.assertNotIn("carried on", output)
        self.assertFalse(os.path.exists(os.path.join(self.marks, "built")))

    def test_a_tarball_of_another_hash_is_refused(self):
        text = script(self.cache, self.uri, "0" * 64, 'touch "$marks/built"')
        done = run(text, self.marks)
        output, _ = done.communicate(timeout=DEADLINE)
        self.assertNotEqual(done.returncode, 0, output)
        self.assertIn("could not fetch", output)
        self.assertFalse(os.path.exists(os.path.join(self.marks, "built")))

    def test_a_failed_build_shows_its_whole_log(self):
        step = """for i in $(seq 1 300); do echo "compiling part $i"; done
echo "the compiler's error" >&2
false
echo "never reached\""""
        done = run(script(self.cache, self.uri, self.sha256, step), self.marks)
        output, _ = done.communicate(timeout=DEADLINE)
        self.assertNotEqual(done.returncode, 0)
        lines = output.splitlines()
        for i in (1, 150, 300):
            self.assertIn("compiling part %d" % i, lines)
        self.assertIn("the compiler's error", lines)
        self.assertNotIn("never reached", output)
        self.assertIn("openmpt: the build failed", output)
        self.assertFalse(any(line.startswith("prefix:") for line in lines))

    def test_two_runs_at_once_build_the_library_once_and_both_use_it(self):
        # The first run's build holds the cache's lock until the test writes into the pipe that
        # it reads.
        finish = os.path.join(self.marks, "finish")
        os.mkfifo(finish)
        step = """echo built >>"$marks/builds"
read -r go <"$marks/finish"
mkdir -p "$1/lib"
cp source.txt "$1/lib/library.txt\""""
        text = script(self.cache, self.uri, self.sha256, step)
        first = run(text, self.marks)
        first_output = read_until(first, "building into")
        second = run(text, self.marks)
        second_output = read_until(second, "waiting for another run")
        with open(finish, "w") as f:
            f.write("go\n")
        first_output += first.communicate(timeout=DEADLINE)[0]
        second_output += second.communicate(timeout=DEADLINE)[0]
        self.assertEqual((first.returncode, second.returncode), (0, 0),
                         first_output + second_output)
        with open(os.path.join(self.marks, "builds")) as f:
            self.assertEqual(f.read(), "built\n")
        self.assertIn("cached in", second_output)
        prefix = [line for line in second_output.splitlines() if line.startswith("prefix:")]
        self.assertEqual(len(prefix), 1)
        with open(os.path.join(prefix[0].split(": ", 1)[1], "lib", "library.txt")) as f:
            self.assertEqual(f.read(), "the library's source\n")


if __name__ == "__main__":
    unittest.main()
