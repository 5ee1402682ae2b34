#!/usr/bin/env bash
# scripts/bench_against.sh REVISION [RUNS]
# Measures the game as it is now against REVISION (a commit of this repository), in turns:
# first frame (beside the start-up floor's), CPU idle and while playing, presents and their
# worst intervals, and the worst game frame of the frame benchmark. REVISION is built once into build-against/<commit>, from
# `git archive` (no checkout is touched). Takes about ten minutes for three runs; the figures are
# steadiest on an otherwise idle machine.
set -euo pipefail
source "$(dirname "$0")/setup.sh"
zodi_install_packages --tests

revision=$(git -C "$ZODI_ROOT" rev-parse --verify "${1:?a revision to measure against}^{commit}")
runs=${2:-3}
new_build=$ZODI_ROOT/build-bench
old_source=$ZODI_ROOT/build-against/$revision/source
old_build=$ZODI_ROOT/build-against/$revision/build

zodi_build bench --target zodi frame_bench first_frame_probe sdl_floor data
if [ ! -x "$old_build/bench/frame_bench" ]; then
    rm -rf "$old_source"
    mkdir -p "$old_source"
    git -C "$ZODI_ROOT" archive "$revision" | tar -x -C "$old_source"
    cmake -S "$old_source" -B "$old_build" -DZODI_BUILD_BENCH=ON \
        -DZODI_BUILD_DATA=OFF -DZODI_DATA_DIR="$new_build/data" >/dev/null
    cmake --build "$old_build" -j "$(nproc)" --target zodi frame_bench
fi

ZODI_BIN=$new_build/zodi ZODI_DATA_DIR=$new_build/data \
    ZODI_SHOTS_DIR=$ZODI_ROOT/build-against/shots \
    python3 "$ZODI_ROOT/bench/against.py" "$new_build/bench/libfirst_frame_probe.so" \
    "$new_build" "$old_build" "$runs"
