#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)
# in build-fuzz/ and runs each for a bounded time, seeded from the game's own data files.
#
#   scripts/fuzz.sh short            about 30 s per target (./test runs this)
#   scripts/fuzz.sh long [seconds]   longer runs, 600 s per target unless given
#
# The data files come from build/data (ZODI_FUZZ_DATA overrides it). Each target keeps what it
# finds in build-fuzz/corpus/<target>/, so later runs go on from there; a crash leaves its input
# in build-fuzz/crashes/. Ends non-zero when a target crashes, leaks, hangs or fails to build.
set -uo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-fuzz
data=${ZODI_FUZZ_DATA:-$root/build/data}

case ${1:-} in
short) seconds=30 ;;
long) seconds=${2:-600} ;;
*)
    echo "usage: $0 short | long [seconds]" >&2
    exit 2
    ;;
esac
if ! [[ $seconds =~ ^[0-9]+$ ]] || [ "$seconds" -lt 1 ]; then
    echo "fuzz.sh: seconds must be a whole number above 0" >&2
    exit 2
fi

# target and the data files that seed it
targets=(sample_fuzz song_fuzz picture_fuzz font_fuzz datafile_fuzz)
declare -A seeds=(
    [sample_fuzz]="*.mp2"
    [song_fuzz]="qm_enemy.it"
    [picture_fuzz]="gfx.dat"
    [font_fuzz]="*.fnt"
    [datafile_fuzz]="gfx.dat *.fnt"
)

(cd "$root" && cmake --preset fuzz >/dev/null &&
    cmake --build --preset fuzz -j "$(nproc)" --target "${targets[@]}") || exit 1

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$build/crashes"
status=0
summary=()
for target in "${targets[@]}"; do
    seed=$work/seed_$target
    corpus=$build/corpus/$target
    mkdir -p "$seed" "$corpus"
    # Copied at run time from the data folder; the data files are never part of the tree.
    # shellcheck disable=SC2086 # names and patterns of the data folder, split and globbed there
    (cd "$data" && cp ${seeds[$target]} "$seed/") || {
        echo "fuzz.sh: no ${seeds[$target]} in $data (build the data first)" >&2
        exit 1
    }
    log=$work/$target.log
    echo "== $target: $seconds s"
    "$build/tests/fuzz/$target" -max_total_time="$seconds" -timeout=30 -print_final_stats=1 \
        -artifact_prefix="$build/crashes/$target-" "$corpus" "$seed" >"$log" 2>&1
    result=$?
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    if [ $result -ne 0 ]; then
        status=1
        tail -n 60 "$log"
        summary+=("$target: FAILED (status $result) after ${runs:-?} executions")
    else
        summary+=("$target: ${runs:-?} executions in $seconds s, no crash")
    fi
done
echo "== Fuzzing summary"
printf '%s\n' "${summary[@]}"
exit $status
