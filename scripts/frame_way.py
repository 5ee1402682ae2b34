#!/usr/bin/env python3
"""Counts the lines that following one game frame from present_frame to XShmPutImage reads
(HACKING.md, "One frame's way"): each function the way calls in its files, whole with the comment
above it, and the headers that declare them, whole. Calls that leave the way (the game library's
blits, the clock, the sleep, Xlib) are not followed. A function named here that a file no longer
has is printed as missing: the list is then to be brought up to date with the way."""

import os
import re
import sys

SHELL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src", "shell")
WAY = {
    "draw/present.cpp": ["present_frame", "send_frame", "join_tiles", "pixels_of"],
    "draw/frame_record.cpp": ["compare_with_window", "end_frame", "make_window_frame",
                              "restore_kept_not_drawn", "restore_pending", "tiles_of",
                              "changed_tiles", "tile_row_differs", "all_tiles"],
    "platform/canvas.cpp": ["send_picture", "take_target", "draw_source_rect", "send_rects"],
    "picture/scale.cpp": ["scale_area", "scale_blended", "scale_row", "target_span"],
    "draw/pacing.cpp": ["wait_for_slot", "next_frame_slot", "send_moment"],
    "platform/canvas_x11.cpp": ["take", "send", "wait_for_puts"],
}
HEADERS = ["draw/present.h", "draw/frame_record.h", "platform/canvas.h", "picture/scale.h"]
DEFINITION = re.compile(r"^[\w:<>,\s\*&]+?\b(\w+)\(")


def function_lines(path, names):
    """The lines of the named functions defined at the file's top level, and the names found."""
    lines = open(path, encoding="utf-8").read().split("\n")
    count, found, i = 0, set(), 0
    while i < len(lines):
        match = DEFINITION.match(lines[i])
        if (match and match.group(1) in names and not lines[i].startswith((" ", "//", "#"))
                and not lines[i].rstrip().endswith(";")):
            start = i
            while start > 0 and lines[start - 1].startswith(("//", "template")):
                start -= 1
            end = i
            while not lines[end].startswith("}"):
                end += 1
            count += end - start + 1
            found.add(match.group(1))
            i = end
        i += 1
    return count, found


def main():
    total = 0
    missing = False
    for path, names in WAY.items():
        count, found = function_lines(os.path.join(SHELL, path), names)
        absent = sorted(set(names) - found)
        missing = missing or bool(absent)
        print("%4d  %s%s" % (count, path, "  missing: " + ", ".join(absent) if absent else ""))
        total += count
    for path in HEADERS:
        count = len(open(os.path.join(SHELL, path), encoding="utf-8").read().split("\n")) - 1
        print("%4d  %s (whole)" % (count, path))
        total += count
    print("%4d  lines in %d files" % (total, len(WAY) + len(HEADERS)))
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
