"""bench/write_report.py on a small results folder of its own (results/): the table of every goal
at the top of the page gives each goal the verdict that its section states, shows the goals whose
figures in the folder miss them as missed, and leaves out the goals of an optional results file
that is not there."""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
WRITE_REPORT = os.path.join(HERE, "..", "..", "bench", "write_report.py")
RESULTS = os.path.join(HERE, "results")

# Each goal of the table, by the start of its name, and what the section it links to says where
# it states the goal's verdict: the verdict is the first that follows on that line. A goal of
# several lines is met when each of them is.
STATEMENTS = {
    "Worst game frame": ["Goal: the worst game frame"],
    "Our mix": ["Goal: our mix"],
    "The song": ["Goal: the song"],
    "Each screen's loads": ["| Intro |", "| Menu |", "| Game |", "| Credits |"],
    "Start-up to the first intro frame": ["| Start-up to the first intro frame |"],
    "CPU while playing under 10": ["| CPU while playing:"],
    "Peak resident memory": ["| Memory:"],
    "Native Wayland": ["Goal at 640x480:"],
    "The same, 1920x1080": ["Goal at 1920x1080:"],
    "CPU playing under 1.75": ["| CPU playing under 1.75"],
    "CPU playing under kobodeluxe's": ["| CPU playing under kobodeluxe's"],
    "Menu idle": ["| Menu idle"],
    "100 presents": ["| 100 presents"],
    "p99 interval": ["| p99 interval"],
    "First full-size frame": ["| First full-size frame"],
    "Press to its sound at the sound server": ["| its sound reaching"],
    "Press to its picture": ["| its picture reaching"],
    "Sound minus picture": ["| sound minus picture"],
    "No underrun": ["Goal, no underrun:"],
    "The page's files gzipped": ["goal under 3 MB:"],
    "The page's Brotli copies": ["goal under 1.7 MB:"],
    "The page's first lit intro frame": ["goal within 2000:"],
    "Press to sound in headless Chromium": ["Goal: at most 20 ms in headless Chromium"],
    "The page's audio worklet": ["Goal, the page's audio worklet never ran dry:"],
    "99 or more frames a second in every engine": ["Goal: 99 or more frames a second in each"],
}

# The goals that the folder's figures miss.
MISSED = {"Worst game frame", "The song", "Each screen's loads", "CPU while playing under 10",
          "The same, 1920x1080", "CPU playing under kobodeluxe's", "100 presents",
          "Press to its picture", "The page's files gzipped",
          "Press to sound in headless Chromium", "The page's audio worklet",
          "99 or more frames a second in every engine"}

# The sections of the optional files press_to_sound.json and web.json.
OPTIONAL_SECTIONS = {"From a press to its sound", "In the browser"}

ROW = re.compile(r"\| (.+) \| (.+) \| (met|\*\*missed\*\*) \| \[(.+)\]\((#.+)\) \|")
VERDICT = re.compile(r"\*\*missed\*\*|\bmet\b")
NUMBER = re.compile(r"-?\d+(?:\.\d+)?")


def write_page(results):
    with tempfile.TemporaryDirectory() as folder:
        page = os.path.join(folder, "PERFORMANCE.md")
        subprocess.run([sys.executable, WRITE_REPORT, results, page], check=True)
        with open(page) as f:
            return f.read().split("\n")


def glance(lines):
    """The rows of the table at the top (goal, measured, verdict, section, link), with the
    line of the first heading after it."""
    start = lines.index("## Every goal at a glance")
    end = next(i for i in range(start + 1, len(lines)) if lines[i].startswith("## "))
    table = [line for line in lines[start:end] if line.startswith("| ")][1:]
    rows = [ROW.fullmatch(line) for line in table]
    assert all(rows), table
    return [row.groups() for row in rows], lines[end]


def github_anchor(heading):
    return "#" + "-".join(re.sub(r"[^\w ]", "", heading).lower().split(" "))


def section_of(lines, link):
    """The name of the section (its ## heading) that holds the heading `link` goes to, and the
    lines under that heading up to the next."""
    headings = [i for i, line in enumerate(lines) if line.startswith("#")]
    at = [i for i in headings if github_anchor(lines[i].lstrip("#").strip()) == link]
    assert len(at) == 1, link
    top = max(i for i in headings if i <= at[0] and lines[i].startswith("## "))
    end = min([i for i in headings if i > at[0]] + [len(lines)])
    return lines[top][3:], lines[at[0] + 1:end]


def statement(goal):
    keys = [key for key in STATEMENTS if goal.startswith(key)]
    assert len(keys) == 1, goal
    return keys[0]


class GoalsAtAGlance(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.lines = write_page(RESULTS)
        cls.rows, cls.after = glance(cls.lines)

    def test_each_goal_has_the_verdict_and_figure_its_section_states(self):
        self.assertEqual(self.after, "## Frames")
        self.assertEqual(sorted(statement(row[0]) for row in self.rows), sorted(STATEMENTS))
        for goal, measured, verdict, section, link in self.rows:
            with self.subTest(goal=goal):
                name, lines = section_of(self.lines, link)
                self.assertEqual(name, section)
                stated, said = [], []
                for key in STATEMENTS[statement(goal)]:
                    found = [line for line in lines if key in line]
                    self.assertEqual(len(found), 1, key)
                    stated.append(VERDICT.search(found[0], found[0].index(key)).group())
                    said.append(found[0])
                self.assertEqual(verdict, "met" if set(stated) == {"met"} else "**missed**")
                for number in NUMBER.findall(measured):
                    self.assertTrue(any(number in line for line in said), number)

    def test_the_goals_the_figures_miss_are_shown_missed(self):
        missed = {statement(goal) for goal, _, verdict, _, _ in self.rows
                  if verdict == "**missed**"}
        self.assertEqual(missed, MISSED)

    def test_a_missing_optional_results_file_leaves_its_goals_out(self):
        with tempfile.TemporaryDirectory() as folder:
            results = os.path.join(folder, "results")
            shutil.copytree(RESULTS, results)
            for name in ("press_to_sound.json", "web.json"):
                os.remove(os.path.join(results, name))
            rows, _ = glance(write_page(results))
        kept = [row for row in self.rows if row[3] not in OPTIONAL_SECTIONS]
        self.assertLess(len(kept), len(self.rows))
        self.assertEqual(rows, kept)


if __name__ == "__main__":
    unittest.main()
