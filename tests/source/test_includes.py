"""The source tree's includes: no cycle between units, the platform never reaches up into the
drawing room, and the picture's geometry stays free of both (no display, no frame). The check is
tried on small trees first, so that a pass on the real one means something."""

import os
import sys
import tempfile
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "scripts"))

import check_includes  # noqa: E402

BOUNDARIES = [("shell/platform", "shell/draw"), ("shell/picture", "shell/platform"),
              ("shell/picture", "shell/draw")]


def tree(files):
    folder = tempfile.mkdtemp()
    for path, text in files.items():
        os.makedirs(os.path.dirname(os.path.join(folder, path)), exist_ok=True)
        with open(os.path.join(folder, path), "w") as f:
            f.write(text)
    return folder


class TheCheck(unittest.TestCase):
    def test_a_cycle_through_implementations_is_found(self):
        # Neither header includes the other: the cycle runs through what each .cpp calls.
        folder = tree({
            "shell/platform/input.h": "",
            "shell/platform/input.cpp": '#include "shell/platform/input.h"\n'
                                        '#include "shell/platform/window.h"\n',
            "shell/platform/window.h": "",
            "shell/platform/window.cpp": '#include "shell/platform/window.h"\n'
                                         '#include "shell/platform/input.h"\n',
        })
        found = check_includes.problems(folder)
        self.assertTrue(found)
        self.assertIn("shell/platform/input.h -> shell/platform/window.h -> "
                      "shell/platform/input.h", found[0])

    def test_one_way_dependencies_and_a_header_shared_by_two_files_pass(self):
        folder = tree({
            "shell/platform/quit.h": "",
            "shell/platform/quit.cpp": '#include "shell/platform/quit.h"\n',
            "shell/platform/input.h": '#include "shell/platform/quit.h"\n',
            "shell/platform/input.cpp": '#include "shell/platform/input.h"\n'
                                        '#include "shell/platform/quit.h"\n',
            "shell/platform/platform.h": "",
            "shell/platform/platform_linux.cpp": '#include "shell/platform/platform.h"\n'
                                                 '#include "shell/platform/quit.h"\n',
        })
        self.assertEqual(check_includes.problems(folder, BOUNDARIES), [])

    def test_the_platform_including_the_drawing_room_is_found(self):
        folder = tree({
            "shell/draw/frame_record.h": "",
            "shell/platform/canvas.h": '#include "shell/draw/frame_record.h"\n',
        })
        self.assertEqual(check_includes.problems(folder, BOUNDARIES),
                         ["crosses a boundary: shell/platform/canvas.h includes "
                          "shell/draw/frame_record.h"])


class TheGame(unittest.TestCase):
    def test_its_sources_have_no_cycle_and_keep_each_room_to_its_own(self):
        self.assertEqual(check_includes.problems(os.path.join(ROOT, "src"), BOUNDARIES), [])


if __name__ == "__main__":
    unittest.main()
