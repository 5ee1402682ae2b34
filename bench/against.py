"""Our game as built now against an earlier build of itself, measured alike in turns (so that a
change in the machine's load falls on both): on fresh 640x480x24 Xvfbs, as side_by_side.py
measures a game, the first frame, CPU idle at the menu and while playing, and the presents'
intervals; the frame benchmark's worst game frame, drawn and presented, against one full-screen
copy; and in the same turns the first frame of the start-up floor (bench/sdl_floor.c).

Usage: against.py PROBE_LIBRARY NEW_BUILD OLD_BUILD [RUNS]
where each build folder holds zodi and bench/frame_bench (the new one bench/sdl_floor too), and
ZODI_DATA_DIR names the data."""

import json
import os
import statistics
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))

import side_by_side  # noqa: E402

FIGURES = ["first_frame_ms", "cpu_idle_percent", "cpu_playing_percent", "presents_per_second",
           "interval_p99_ms"]
FRAME_BENCHMARKS = ["BM_Floor", "BM_GameFrameWorst/drawn", "BM_GameFrameWorst/presented"]


class Build(side_by_side.Ours):
    """Our game from a given build folder."""

    def __init__(self, name, folder):
        self.name = name
        self.folder = folder

    def executable(self, work):
        return os.path.join(self.folder, "zodi")


def frame_times(folder):
    """The frame benchmark's medians in microseconds, under a private Xvfb."""
    out = subprocess.run(
        ["xvfb-run", "-a", "-s", "-screen 0 640x480x24 -nolisten tcp -noreset",
         os.path.join(folder, "bench", "frame_bench"),
         "--benchmark_filter=^(BM_Floor|BM_GameFrameWorst)", "--benchmark_repetitions=5",
         "--benchmark_report_aggregates_only=true", "--benchmark_format=json"],
        check=True, capture_output=True, text=True).stdout
    times = {}
    for entry in json.loads(out)["benchmarks"]:
        if entry.get("aggregate_name") == "median":
            times[entry["run_name"].replace("/real_time", "")] = entry["real_time"] / 1000.0
    return times


def main():
    probe, new_folder, old_folder = sys.argv[1:4]
    runs = int(sys.argv[4]) if len(sys.argv) > 4 else 3
    builds = [Build("new", new_folder), Build("old", old_folder)]
    figures = {build.name: [] for build in builds}
    frames = {build.name: [] for build in builds}
    floor = []
    for run in range(runs):
        floor_ms = side_by_side.floor_first_frame(os.path.join(new_folder, "bench", "sdl_floor"),
                                                  probe, run)
        print("start-up floor run %d: %s ms" % (run + 1, floor_ms), flush=True)
        if floor_ms is not None:
            floor.append(floor_ms)
        for build in builds:
            result = side_by_side.measure_run(build, probe, run)
            print("%s run %d: %s" % (build.name, run + 1, result), flush=True)
            figures[build.name].append(result)
            times = frame_times(build.folder)
            print("%s frames run %d: %s" % (build.name, run + 1, times), flush=True)
            frames[build.name].append(times)
    print()
    print("| | new | old |")
    print("|---|---:|---:|")
    for key in FIGURES:
        cells = []
        for build in builds:
            values = [r[key] for r in figures[build.name] if r.get("playing") and key in r]
            cells.append("%.2f (%s)" % (statistics.median(values),
                                        ", ".join("%.2f" % v for v in values))
                         if values else "-")
        print("| %s | %s |" % (key, " | ".join(cells)))
    for key in FRAME_BENCHMARKS:
        cells = []
        for build in builds:
            values = [t[key] for t in frames[build.name] if key in t]
            cells.append("%.1f us (%s)" % (statistics.median(values),
                                           ", ".join("%.1f" % v for v in values))
                         if values else "-")
        print("| %s | %s |" % (key, " | ".join(cells)))
    if floor:
        print("| start-up floor, first frame | %.2f (%s) | |" %
              (statistics.median(floor), ", ".join("%.2f" % v for v in floor)))


if __name__ == "__main__":
    main()
