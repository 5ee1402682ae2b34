#!/usr/bin/env bash
# Builds the benchmarks, runs them and the whole-process measurements of the real game under
# Xvfb, side by side with four Debian arcade games, then the latency from a press to its sound
# and picture through a PulseAudio server, and the browser build's size, load and frames a
# second, and writes the figures into docs/PERFORMANCE.md. Takes about twenty minutes (more
# when scripts/web.sh has not built its libraries yet); the figures are steadiest on an otherwise idle machine.
set -euo pipefail
source "$(dirname "$0")/setup.sh"
# The peers measured beside the game: only the benchmark needs them, not ./play or ./test.
ZODI_TEST_PACKAGES+=(xbill alex4 kobodeluxe bugsquish)
# The press-to-sound benchmark presses and looks through the X server's own protocol.
ZODI_TEST_PACKAGES+=(python3-xlib)
zodi_install_packages --tests

bench_build=$ZODI_ROOT/build-bench
results=$bench_build/results
zodi_build bench
cmake --build "$bench_build" --target bench -j "$(nproc)"
mkdir -p "$results"
repeat=(--benchmark_repetitions=5 --benchmark_report_aggregates_only=true
    --benchmark_out_format=json)

echo "== Frames, present and loads (Xvfb at 24 bits)"
xvfb-run -a -s "-screen 0 640x480x24 -nolisten tcp -noreset" \
    "$bench_build/bench/frame_bench" "${repeat[@]}" --benchmark_out="$results/frames.json"
echo "== Mixing and the song"
"$bench_build/bench/sound_mix" "${repeat[@]}" --benchmark_out="$results/sound.json"
echo "== The whole process: start-up, CPU while playing, peak memory; then beside the peers"
ZODI_BIN=$bench_build/zodi ZODI_DATA_DIR=$bench_build/data ZODI_SHOTS_DIR=$results/shots \
    python3 "$ZODI_ROOT/bench/session_figures.py" "$bench_build/bench/libfirst_frame_probe.so" \
    "$results/session.json" "$bench_build/bench/sdl_floor"
echo "== From a press to its sound and picture (PulseAudio with a null sink)"
# Debian's python3, which has python3-xlib, whatever python3 comes first on the PATH.
ZODI_BIN=$bench_build/zodi ZODI_DATA_DIR=$bench_build/data ZODI_SHOTS_DIR=$results/shots \
    /usr/bin/python3 "$ZODI_ROOT/bench/press_to_sound.py" "$results/press_to_sound.json"

echo "== The browser build: its size, its load and its frames a second (headless Chromium)"
"$ZODI_ROOT/scripts/web.sh"
# Lighthouse where scripts/web.sh --test put it; without it the score is left out.
lighthouse=${ZODI_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/zodi-web}/lighthouse-11.7.1
ZODI_LIGHTHOUSE=$lighthouse/node_modules/lighthouse/cli/index.js \
    /usr/bin/python3 "$ZODI_ROOT/bench/web_figures.py" "$ZODI_ROOT/build-web" "$results/web.json"

python3 "$ZODI_ROOT/bench/write_report.py" "$results" "$ZODI_ROOT/docs/PERFORMANCE.md"
echo "Written: docs/PERFORMANCE.md"
