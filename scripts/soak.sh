#!/usr/bin/env bash
# The long soak: many rounds of menu, game, credits and intro in one process, under
# AddressSanitizer (build-asan/: nothing may leak at the exit) and in the plain build (build/:
# the resident memory after the last round within 2 MB of that after the first), side by side.
# Writes the figures into docs/SOAK.md.
#
#   scripts/soak.sh [rounds]     300 rounds unless given; about 7 s a round
#
# ./test runs the same test with 30 rounds.
set -uo pipefail
source "$(dirname "$0")/setup.sh"
cd "$ZODI_ROOT" || exit 1

rounds=${1:-300}
if ! [[ $rounds =~ ^[0-9]+$ ]] || [ "$rounds" -lt 1 ]; then
    echo "usage: $0 [rounds], a whole number above 0" >&2
    exit 2
fi

zodi_install_packages --tests || exit 1
# The game and its data, and the game under AddressSanitizer reading the same data.
zodi_build default --target zodi data || exit 1
zodi_build asan --target zodi || exit 1

# A round takes about 7 s, under AddressSanitizer too; the limit allows three times that.
timeout=$((rounds * 20 + 120))
started=$(date +%s)
declare -A logs=([asan]="$ZODI_ROOT/build-asan/soak.log" [plain]="$ZODI_BUILD/soak.log")
declare -A folders=([asan]="$ZODI_ROOT/build-asan" [plain]="$ZODI_BUILD")
declare -A pids
echo "== Soak: $rounds rounds under AddressSanitizer and in the plain build, side by side"
for build in asan plain; do
    ZODI_SOAK_CYCLES=$rounds ctest --test-dir "${folders[$build]}" -R '^e2e_soak$' -V \
        --timeout "$timeout" >"${logs[$build]}" 2>&1 &
    pids[$build]=$!
done
status=0
declare -A results
for build in asan plain; do
    if wait "${pids[$build]}"; then
        results[$build]=passed
    else
        results[$build]=FAILED
        status=1
    fi
done
minutes=$((($(date +%s) - started + 59) / 60))

for build in asan plain; do
    echo "-- $build: ${results[$build]}"
    grep -E "cycles in|Test +#|tests passed|tests failed" "${logs[$build]}"
    [ "${results[$build]}" = passed ] || tail -n 60 "${logs[$build]}"
done

python3 - "$ZODI_ROOT/docs/SOAK.md" "$rounds" "$minutes" \
    "${logs[asan]}" "${results[asan]}" "${logs[plain]}" "${results[plain]}" <<'EOF'
import ast, platform, re, subprocess, sys, time

out, rounds, minutes = sys.argv[1], sys.argv[2], sys.argv[3]
builds = [("Under AddressSanitizer", sys.argv[4], sys.argv[5]),
          ("Plain build", sys.argv[6], sys.argv[7])]
commit = subprocess.run(["git", "describe", "--always", "--dirty"], capture_output=True,
                        text=True).stdout.strip()
lines = [
    "# Soak",
    "",
    "The last run of `scripts/soak.sh %s`: %s rounds of menu, a game ended by a key, the credits "
    "ended by a key and the intro ended by a key, in one process, under AddressSanitizer and "
    "in the plain build side by side (%s minutes in all). Under AddressSanitizer nothing may "
    "leak at the exit; in the plain build the resident memory after the last round stays "
    "within 2 MB of that after the first. `./test` runs the same test with 30 rounds." % (
        rounds, rounds, minutes),
    "",
    "- Written: %s, commit %s" % (time.strftime("%Y-%m-%d %H:%M"), commit or "?"),
    "- Machine: %s, Linux %s" % (platform.machine(), platform.release()),
    "",
    "| Build | Result | Rounds | Time | Resident memory after round 1 | after the last | growth |",
    "|---|---|---:|---:|---:|---:|---:|",
]
curves = []
for name, log, result in builds:
    text = open(log, errors="replace").read()
    summary = re.search(r"(\d+) cycles in (\d+) s; resident memory (\d+) kB after the first, "
                        r"(\d+) kB after the last", text)
    curve = re.search(r"resident memory after each round \(kB\): (\[.*\])", text)
    if summary:
        done, seconds, first, last = (int(g) for g in summary.groups())
        lines.append("| %s | %s | %d | %d s | %d kB | %d kB | %+d kB |" % (
            name, result, done, seconds, first, last, last - first))
    else:
        lines.append("| %s | %s | | | | | |" % (name, result))
    if curve:
        values = ast.literal_eval(curve.group(1))
        marks = sorted({0, len(values) // 10, len(values) // 4, len(values) // 2,
                        3 * len(values) // 4, len(values) - 1})
        curves.append("- %s: %s; lowest %d kB, highest %d kB" % (
            name, ", ".join("round %d %d kB" % (i + 1, values[i]) for i in marks),
            min(values), max(values)))
lines += ["", "Resident memory along the run:", ""] + curves
open(out, "w").write("\n".join(lines) + "\n")
EOF
echo "Written: docs/SOAK.md"
exit $status
