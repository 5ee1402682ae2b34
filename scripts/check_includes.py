#!/usr/bin/env python3
"""Checks how the source files depend on each other through their includes.

A unit is a header and the files that implement it: a .cpp belongs to the unit of the header it
includes first (its own, by the house rule), a header to its own. Unit A depends on unit B when a
file of A includes B's header. The check fails on any cycle of such dependencies, and on any
include that crosses a boundary named with --forbid FROM_FOLDER:TO_FOLDER (for example the
platform's files reaching up into the drawing room).

    scripts/check_includes.py [--forbid shell/platform:shell/draw ...] SOURCE_ROOT
"""

import argparse
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def source_files(root):
    for folder, _, names in os.walk(root):
        for name in sorted(names):
            if name.endswith((".h", ".cpp")):
                path = os.path.join(folder, name)
                yield os.path.relpath(path, root).replace(os.sep, "/")


def includes_of(root, path):
    with open(os.path.join(root, path), encoding="utf-8") as source:
        return INCLUDE.findall(source.read())


def dependency_graph(root):
    """{unit: {unit it depends on: the file and include that make it}} for the project's own
    headers (includes that name a file under root)."""
    files = list(source_files(root))
    headers = {f for f in files if f.endswith(".h")}
    graph = {}
    for path in files:
        own = [i for i in includes_of(root, path) if i in headers]
        if path.endswith(".h"):
            unit = path
        elif own:
            unit = own[0]
            own = own[1:]
        else:
            continue
        edges = graph.setdefault(unit, {})
        for header in own:
            if header != unit:
                edges.setdefault(header, f"{path} includes {header}")
    return graph


def find_cycle(graph):
    """One cycle as a list of units, first unit repeated last; None when there is none."""
    state = {}
    stack = []

    def visit(unit):
        state[unit] = "open"
        stack.append(unit)
        for target in sorted(graph.get(unit, {})):
            if state.get(target) == "open":
                return stack[stack.index(target):] + [target]
            if target not in state:
                found = visit(target)
                if found:
                    return found
        stack.pop()
        state[unit] = "done"
        return None

    for unit in sorted(graph):
        if unit not in state:
            found = visit(unit)
            if found:
                return found
    return None


def forbidden_includes(root, boundaries):
    found = []
    for path in source_files(root):
        for included in includes_of(root, path):
            for source_folder, target_folder in boundaries:
                if path.startswith(source_folder + "/") and included.startswith(target_folder + "/"):
                    found.append(f"{path} includes {included}")
    return found


def problems(root, boundaries=()):
    """What is wrong, one line each; empty when all is well."""
    lines = []
    graph = dependency_graph(root)
    cycle = find_cycle(graph)
    if cycle:
        lines.append("include cycle: " + " -> ".join(cycle))
        for unit, target in zip(cycle, cycle[1:]):
            lines.append("  " + graph[unit][target])
    lines += ["crosses a boundary: " + line for line in forbidden_includes(root, boundaries)]
    return lines


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("root")
    parser.add_argument("--forbid", action="append", default=[], metavar="FROM:TO")
    arguments = parser.parse_args()
    boundaries = [tuple(pair.split(":", 1)) for pair in arguments.forbid]
    found = problems(arguments.root, boundaries)
    for line in found:
        print(line)
    if not found:
        print(f"no include cycle under {arguments.root}")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
