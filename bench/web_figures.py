"""The browser build's figures (scripts/bench.sh): the size of the page and its files, plain and
gzipped; how soon the intro is on the canvas after navigation, the start click given as soon
as the page can take it; and the frames a second of a game. Each page in a fresh headless
Chromium with an empty profile, as on a first visit, served from 127.0.0.1.

Usage: web_figures.py BUILD_WEB_FOLDER OUTPUT_JSON"""

import gzip
import json
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))

import screens  # noqa: E402
from web_page import Page, WATCH_FRAMES  # noqa: E402

PAGE_FILES = ("index.html", "zodi-vod-odido.js", "zodi-vod-odido.wasm", "zodi-vod-odido.data")
LOADS = 5
PLAY_SECONDS = 5


def sizes(folder):
    """Each file's bytes: plain, gzipped as a static server does it on the fly (zlib's level 6),
    and the Brotli and gzip copies that the build puts beside it."""
    files = {}
    for name in PAGE_FILES:
        path = os.path.join(folder, name)
        with open(path, "rb") as f:
            data = f.read()
        files[name] = {"bytes": len(data), "gzipped": len(gzip.compress(data, compresslevel=6)),
                       "brotli_copy": os.path.getsize(path + ".br"),
                       "gzip_copy": os.path.getsize(path + ".gz")}
    return {"files": files,
            **{"total_" + kind: sum(f[kind] for f in files.values())
               for kind in ("bytes", "gzipped", "brotli_copy", "gzip_copy")}}


def one_load(folder):
    """Milliseconds from navigation to: the start button taking clicks, the click, the first
    frame on the canvas with something lit."""
    with Page("bench-load", folder=folder) as page:
        page.call("Page.addScriptToEvaluateOnNewDocument", source=WATCH_FRAMES)
        page.call("Page.navigate", url=page.url + "index.html")
        page.wait_for(lambda: page.evaluate("!!document.getElementById('start')"),
                      "the start button", interval=0.005)
        ready = page.evaluate("performance.now()")
        left, top, width, height = page.canvas_box()
        page.click_page(left + width / 2, top + height / 2)
        page.wait_for(lambda: page.evaluate("zodiFrames.firstLit !== null"), "the intro",
                      interval=0.02)
        clicked, lit = page.evaluate("[zodiFrames.clickedAt, zodiFrames.firstLit]")
        return {"ready_ms": ready, "clicked_ms": clicked, "first_intro_frame_ms": lit,
                "click_to_intro_ms": lit - clicked}


def frames_of_a_game(folder):
    """The times of the frames put on the canvas over PLAY_SECONDS of a game, the pointer over
    the sky."""
    with Page("bench-frames", folder=folder) as page:
        page.call("Page.addScriptToEvaluateOnNewDocument", source=WATCH_FRAMES)
        page.start()
        page.wait_for(lambda: page.evaluate("zodiFrames.firstLit !== null"), "the intro")
        page.key("Return")
        page.move(*screens.OUTSIDE_CAPTIONS)
        page.wait_for(lambda: screens.is_menu(page.picture()), "the menu")
        page.click(*screens.CAPTION_POINTS[0], hold=0.2)
        page.wait_for(lambda: screens.is_game(page.picture()), "the game")
        page.move(320, 150)
        start = page.evaluate("performance.now()")
        time.sleep(PLAY_SECONDS)
        end = page.evaluate("performance.now()")
        times = page.evaluate("zodiFrames.times.filter(t => t >= %f && t <= %f)" % (start, end))
        return times, (end - start) / 1000


def percentile(values, share):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(share * len(ordered)))]


def main():
    folder, output = sys.argv[1], sys.argv[2]
    figures = {"sizes": sizes(folder)}
    loads = [one_load(folder) for _ in range(LOADS)]
    figures["loads"] = loads
    figures["load_median"] = {key: statistics.median(load[key] for load in loads)
                              for key in loads[0]}
    times, seconds = frames_of_a_game(folder)
    intervals = [b - a for a, b in zip(times, times[1:])]
    figures["game"] = {
        "seconds": seconds,
        "frames": len(times),
        "frames_per_second": len(times) / seconds,
        "interval_median_ms": statistics.median(intervals),
        "interval_p5_ms": percentile(intervals, 0.05),
        "interval_p95_ms": percentile(intervals, 0.95),
        "interval_p99_ms": percentile(intervals, 0.99),
    }
    with open(output, "w") as f:
        json.dump(figures, f, indent=2)
    print(json.dumps({"total_gzipped": figures["sizes"]["total_gzipped"],
                      "load_median": figures["load_median"], "game": figures["game"]}, indent=2))


if __name__ == "__main__":
    main()
