#!/usr/bin/env bash
# Cross-builds the Debian package for 64-bit ARM (a Raspberry Pi 4 or 5, ARM Chromebooks, other
# arm64 Debian and Ubuntu) on this Debian 12 machine: build-deb-arm64/zodi-vod-odido_VERSION_arm64.deb,
# the same files in the same places as the amd64 package. Installs what is missing (through sudo
# when not root): Debian's cross compilers (crossbuild-essential-arm64), qemu's user-mode
# emulator, lintian.
#
# The arm64 libraries come from a sysroot: Debian 12's arm64 packages of the game's libraries
# (and GoogleTest and Google Benchmark), with all they depend on, downloaded by apt with a state
# of its own (its package lists, status and downloads in the cache, arm64 its one architecture)
# and unpacked with dpkg-deb -x, never installed. This keeps the machine usable: liballegro4-dev
# of arm64 cannot be installed beside its amd64 twin, and installing it would remove the amd64
# one that ./play and ./test build with; this way the system's packages, its dpkg database and
# its architectures stay as they are, and a program holding the system's package manager does
# not hold up the download. The sysroot lies in a cache outside the clone (ZODI_ARM64_CACHE, or
# zodi-arm64/ under XDG_CACHE_HOME or ~/.cache) in a folder named by a hash of the package list
# and the archive's address, so a later run reuses it; the sysroot's own dpkg database (its
# var/lib/dpkg) tells dpkg-shlibdeps which arm64 package holds each library, so that the
# package's Depends names them as the amd64 one does.
#
# The data files are made by the generator of the Linux build in build/, which runs on this
# machine (brought up to date first): the same bytes as in the amd64 package. The package is
# built again only when the tree, the sysroot or that generator changed. The last line printed is
# the path of the .deb.
#
# With --test it then builds the unit tests for arm64 (CMake's preset arm64, in build-arm64/) and
# runs them through qemu (ctest, the emulator being CMake's CMAKE_CROSSCOMPILING_EMULATOR), and
# the end-to-end tests that prove the package's game, run through qemu
# (scripts/arm64/qemu-game): the start-up messages without a display; the intro, the menu, the
# credits, a game begun with a click and fired at with a held button, a key to end it, Esc and
# status 0; a game chosen by a key under openbox; a game heard through a PulseAudio server's null
# sink. With --count it prints the instructions a frame of the frame benchmark takes on arm64
# (counted by qemu, bench/instructions_plugin.c) and on amd64 (callgrind).
set -euo pipefail
shopt -s inherit_errexit
run_tests=false
count=false
case "${1:-}" in
--test) run_tests=true ;;
--count) count=true ;;
"") ;;
*)
    echo "usage: $0 [--test | --count]" >&2
    exit 2
    ;;
esac
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/setup.sh"
zodi_source_date
cache=${ZODI_ARM64_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/zodi-arm64}
deb_out=$root/build-deb-arm64
jobs=$(nproc)
started=$SECONDS

packages=(crossbuild-essential-arm64 qemu-user-static dpkg-dev debhelper lintian file)
# The arm64 packages that the sysroot is made of, with everything they depend on: the C and C++
# libraries to build against, the game's libraries, GoogleTest, Google Benchmark and SDL2_mixer
# (the benchmarks' peer, which their build asks for).
sysroot_packages=(
    libc6-dev libstdc++-12-dev
    liballegro4-dev libsdl2-dev libx11-dev libxext-dev libwayland-dev libmpg123-dev libopenmpt-dev
    libgtest-dev libbenchmark-dev libsdl2-mixer-dev
)
debian_keyring=/usr/share/keyrings/debian-archive-keyring.gpg

# archive_sources: apt's sources for arm64: the Debian archive's mirrors and suites that this
# machine's apt uses, or Debian's own address where it has none yet.
archive_sources() {
    local uri suite component found=false
    # shellcheck disable=SC2016 # apt-get's own fields
    while read -r uri suite component; do
        echo "deb [arch=arm64 signed-by=$debian_keyring] $uri $suite $component"
        found=true
    done < <(apt-get indextargets --format '$(REPO_URI) $(RELEASE) $(COMPONENT)' \
        'Identifier: Packages' 'Origin: Debian' 2>/dev/null | sort -u)
    if ! $found; then
        for suite in bookworm bookworm-updates; do
            echo "deb [arch=arm64 signed-by=$debian_keyring] http://deb.debian.org/debian $suite main"
        done
        echo "deb [arch=arm64 signed-by=$debian_keyring] http://deb.debian.org/debian-security" \
            "bookworm-security main"
    fi
}

# unpack_sysroot ARCHIVES ROOT: unpacks every .deb of ARCHIVES into ROOT, and writes ROOT's
# var/lib/dpkg: a status that lists them as installed, each one's files under ROOT's path (where
# dpkg-shlibdeps finds the libraries) and its symbols and shlibs files. Absolute symbolic links
# point into ROOT instead.
unpack_sysroot() {
    local archives=$1 root=$2 deb package info control link
    local admin=$root/var/lib/dpkg
    control=$(mktemp -d)
    mkdir -p "$admin/info" "$admin/updates" "$admin/triggers"
    echo 1 >"$admin/info/format"
    printf '%s\n' "$(dpkg --print-architecture)" arm64 >"$admin/arch"
    : >"$admin/status"
    for deb in "$archives"/*.deb; do
        dpkg-deb -x "$deb" "$root"
        package=$(dpkg-deb -f "$deb" Package)
        info=$package
        [ "$(dpkg-deb -f "$deb" Multi-Arch)" = same ] && info=$package:arm64
        dpkg-deb --fsys-tarfile "$deb" | tar -t |
            root=$root awk '{ sub(/^\./, ""); sub(/\/$/, ""); if ($0 != "") print ENVIRON["root"] $0 }' \
                >"$admin/info/$info.list"
        rm -rf "${control:?}"/*
        dpkg-deb -e "$deb" "$control"
        for file in symbols shlibs; do
            if [ -f "$control/$file" ]; then
                cp "$control/$file" "$admin/info/$info.$file"
            fi
        done
        {
            echo "Package: $package"
            echo "Status: install ok installed"
            dpkg-deb -f "$deb" | grep -v '^Package:'
            echo
        } >>"$admin/status"
    done
    rm -rf "$control"
    find "$root" -type l -lname '/*' -print0 | while IFS= read -r -d '' link; do
        ln -sfn "$(realpath -m -s --relative-to="$(dirname "$link")" "$root$(readlink "$link")")" \
            "$link"
    done
}

# make_sysroot: sets $sysroot to the arm64 sysroot, downloaded and unpacked unless it is in the
# cache already. A run holds the cache's lock meanwhile, so that another run at the same time
# waits and then finds it made.
make_sysroot() {
    local sources key state lock at=$SECONDS
    sources=$(archive_sources)
    key=$(
        {
            printf '%s\n' "${sysroot_packages[@]}"
            echo "$sources"
            declare -f unpack_sysroot
        } | sha256sum | cut -c1-12
    )
    sysroot=$cache/sysroot-$key
    mkdir -p "$cache"
    exec {lock}>"$cache/sysroot.lock"
    if ! flock -n "$lock"; then
        echo "== Waiting for another run that holds $cache/sysroot.lock"
        flock "$lock"
    fi
    if [ -f "$sysroot/.complete" ]; then
        echo "== The arm64 sysroot: cached in $sysroot"
        exec {lock}>&-
        return
    fi
    echo "== The arm64 sysroot: downloading ${sysroot_packages[*]} and what they need"
    state=$cache/apt-$key
    rm -rf "$state" "$sysroot"
    mkdir -p "$state/lists/partial" "$state/archives/partial" "$state/sources.list.d" \
        "$state/preferences.d"
    touch "$state/status"
    echo "$sources" >"$state/sources.list"
    # apt with everything of its own in the cache, arm64 its only architecture; the system's
    # lists, status, locks and downloads are not touched.
    local apt=(apt-get -q -o Dir::State="$state" -o Dir::State::Lists="$state/lists"
        -o Dir::State::status="$state/status" -o Dir::Cache="$state"
        -o Dir::Cache::archives="$state/archives" -o Dir::Cache::pkgcache=
        -o Dir::Cache::srcpkgcache= -o Dir::Etc::SourceList="$state/sources.list"
        -o Dir::Etc::SourceParts="$state/sources.list.d"
        -o Dir::Etc::Preferences="$state/preferences"
        -o Dir::Etc::PreferencesParts="$state/preferences.d"
        -o APT::Architecture=arm64 -o APT::Architectures=arm64
        -o APT::Sandbox::User="$(id -un)")
    "${apt[@]}" update >"$state/update.log" 2>&1 || {
        cat "$state/update.log" >&2
        exit 1
    }
    "${apt[@]}" install -y --download-only --no-install-recommends "${sysroot_packages[@]}" \
        >"$state/download.log" 2>&1 || {
        cat "$state/download.log" >&2
        exit 1
    }
    echo "== Unpacking $(find "$state/archives" -name '*.deb' | wc -l) packages into $sysroot"
    mkdir -p "$sysroot"
    unpack_sysroot "$state/archives" "$sysroot"
    touch "$sysroot/.complete"
    rm -rf "$state"
    exec {lock}>&-
    echo "== The arm64 sysroot: made in $((SECONDS - at)) s"
}

# deb_inputs: a hash of what the package is built from: the tree's files as the package's source
# holds them, the sysroot and the data generator.
deb_inputs() {
    # shellcheck disable=SC2016 # expanded by the inner sh, from its arguments
    {
        (cd "$root" && git ls-files -z --cached --others --exclude-standard |
            xargs -0 sh -c 'for f; do [ -e "$f" ] && printf "%s\0" "$f"; done' sh |
            LC_ALL=C sort -z |
            tar -cf - --null --no-recursion --mtime="@$SOURCE_DATE_EPOCH" --owner=0 --group=0 \
                --numeric-owner -T -)
        echo "$sysroot"
        sha256sum <"$assetgen"
    } | sha256sum | cut -c1-64
}

# build_deb: builds the arm64 package into $deb_out (unless it is there from the same inputs)
# and unpacks it into $unpacked; sets $deb.
build_deb() {
    local version source_dir inputs stamp=$deb_out/inputs.sha256 game at=$SECONDS
    version=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)
    deb=$deb_out/zodi-vod-odido_${version}_arm64.deb
    unpacked=$deb_out/unpacked
    inputs=$(deb_inputs)
    if [ -f "$deb" ] && [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$inputs" ] &&
        [ -d "$unpacked" ]; then
        echo "== The arm64 package: up to date ($deb)"
        return
    fi
    rm -rf "$deb_out"
    source_dir=$deb_out/zodi-vod-odido-$version
    zodi_copy_tree "$source_dir"
    echo "== Cross-building the arm64 package in $source_dir"
    # -a arm64: Debian's cross build. -d: the build dependencies are checked against the system,
    # whose packages are amd64; their arm64 builds are in the sysroot instead. The toolchain file
    # (through CMake's CMAKE_TOOLCHAIN_FILE variable of the environment) points the compilers and
    # pkg-config at the sysroot; debian/rules gives dpkg-shlibdeps the sysroot's database and
    # libraries (ZODI_SYSROOT) and the build the generator (ZODI_ASSETGEN). The package's build
    # runs no tests (nocheck): they run here through qemu, with --test.
    (cd "$source_dir" &&
        CMAKE_TOOLCHAIN_FILE="$root/cmake/aarch64-linux-gnu.cmake" ZODI_SYSROOT="$sysroot" \
            ZODI_ASSETGEN="$assetgen" CC=aarch64-linux-gnu-gcc CXX=aarch64-linux-gnu-g++ \
            DEB_BUILD_OPTIONS=nocheck nice -n 10 dpkg-buildpackage -a arm64 -Pcross,nocheck -d \
            -us -uc -b -J"$jobs" >"$deb_out/build.log" 2>&1) || {
        tail -n 100 "$deb_out/build.log" >&2
        echo "== The package's build failed; its log: $deb_out/build.log" >&2
        exit 1
    }
    test -f "$deb"
    dpkg-deb -x "$deb" "$unpacked"
    game=$unpacked/usr/libexec/zodi/zodi
    echo "== $(file -b "$game" | cut -d, -f1-2)"
    if ! file -b "$game" | grep -q "ARM aarch64"; then
        echo "== $game is no arm64 program" >&2
        exit 1
    fi
    echo "== Depends: $(dpkg-deb -f "$deb" Depends)"
    # The game's libraries, as the amd64 package names them: dpkg-shlibdeps found their packages.
    for library in libsdl2-2.0-0 liballegro4.4 libmpg123-0 libopenmpt0 libc6; do
        if ! dpkg-deb -f "$deb" Depends | grep -q "\b$library\b"; then
            echo "== The package's Depends does not name $library" >&2
            exit 1
        fi
    done
    echo "== lintian"
    lintian --fail-on error,warning "$deb"
    echo "$inputs" >"$stamp"
    echo "== The arm64 package: built in $((SECONDS - at)) s"
}

zodi_install_missing "${packages[@]}" "${ZODI_PACKAGES[@]}"
make_sysroot
echo "== Linux build: the data generator, data files and icons"
zodi_build default --target zodi_assetgen data icon >/dev/null
assetgen=$ZODI_BUILD/assets/zodi_assetgen
build_deb
echo "== Built in $((SECONDS - started)) s"

if $run_tests || $count; then
    echo "== Cross-building the unit tests and the benchmarks into $root/build-arm64"
    at=$SECONDS
    # What CMake found in another sysroot is forgotten.
    fresh=()
    if ! grep -qxF "ZODI_SYSROOT:PATH=$sysroot" "$root/build-arm64/CMakeCache.txt" 2>/dev/null; then
        fresh=(--fresh)
    fi
    (cd "$root" && cmake --preset arm64 "${fresh[@]}" -DZODI_SYSROOT="$sysroot" >/dev/null &&
        nice -n 10 cmake --build --preset arm64 -j "$jobs")
    echo "== Built in $((SECONDS - at)) s"
fi

if $run_tests; then
    zodi_install_packages --tests
    echo "== Unit tests through qemu"
    at=$SECONDS
    # All but the check that prefaulting maps a block's pages: qemu takes the game's madvise and
    # does nothing with it (qemu 7.2's linux-user answers every madvise with success), so whether
    # the pages are mapped cannot be seen under it.
    (cd "$root" && ctest --preset arm64 -j "$jobs" -E '^Prefault\.')
    echo "== Unit tests done in $((SECONDS - at)) s"
    echo "== End-to-end tests of the package's game through qemu"
    at=$SECONDS
    (cd "$root/tests/e2e" &&
        ZODI_BIN="$root/scripts/arm64/qemu-game" ZODI_ARM64_GAME="$unpacked/usr/libexec/zodi/zodi" \
            ZODI_SYSROOT="$sysroot" ZODI_DATA_DIR="$unpacked/usr/share/games/zodi" \
            ZODI_SHOTS_DIR="$deb_out/e2e-shots" PYTHONDONTWRITEBYTECODE=1 \
            python3 -m unittest -v \
            test_startup.StartUp.test_without_any_display_three_messages_come_in_order_and_the_status_is_0 \
            test_frontend.FrontEnd.test_intro_menu_credits_intro_again_and_exit \
            test_game.Game.test_fire_at_ufos_score_end_with_a_key_and_return_to_the_menu \
            test_desktop.UnderAWindowManager.test_a_key_over_a_caption_starts_that_screen_in_full \
            test_sound_server.SoundComesBack)
    echo "== End-to-end tests done in $((SECONDS - at)) s"
fi
if $count; then
    # The figures are counts, not times: emulation is no measure of a Pi's speed. Each is the
    # instructions that the game's draw_game_frame executes, its callees included, over the calls
    # that the benchmark makes in a second (its first frame, which draws the whole city, among
    # them), divided by their number.
    zodi_install_missing qemu-user valgrind gcc
    zodi_build default --target frame_bench >/dev/null
    plugin=$root/build-arm64/instructions_plugin.so
    cc -shared -fPIC -O2 -Wall -Wextra -o "$plugin" "$root/bench/instructions_plugin.c"
    function=_Z15draw_game_frameR4Game
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    # quietly COMMAND...: runs the command, showing what it printed only when it fails.
    quietly() {
        "$@" >"$work/printed" 2>&1 || {
            cat "$work/printed" >&2
            exit 1
        }
    }
    # per_frame LOG: the instructions a call of the function took, from the plugin's LOG.
    per_frame() {
        awk '/^calls / { if ($2 > 0) printf "%.0f", $4 / $2 }' "$1"
    }
    # callgrind_per_frame OUT: the same from callgrind's OUT, from its calls of the function.
    callgrind_per_frame() {
        awk -v name='draw_game_frame(Game&)' '
            /^c?fn=\(/ {
                match($0, /\([0-9]+\)/)
                id = substr($0, RSTART + 1, RLENGTH - 2)
                if (substr($0, RSTART + RLENGTH + 1) == name) target = id
            }
            /^cfn=\(/ { called = id == target; next }
            called && /^calls=/ {
                split($1, count, "="); calls += count[2]
                getline; split($0, cost, " "); instructions += cost[2]
                called = 0; next
            }
            { called = 0 }
            END { if (calls > 0) printf "%.0f", instructions / calls }' "$1"
    }
    echo "== Instructions per frame (draw_game_frame with its callees)"
    printf '%-24s %14s %14s %10s %16s\n' benchmark arm64-qemu amd64-qemu ratio amd64-callgrind
    for benchmark in BM_GameFrameWorst/drawn BM_GameFrameOrdinary; do
        options=(--benchmark_filter="^$benchmark" --benchmark_min_time=1)
        quietly qemu-aarch64 -L "$sysroot" -plugin "$plugin,function=$function,arch=aarch64" \
            -d plugin -D "$work/arm64.log" "$root/build-arm64/bench/frame_bench" "${options[@]}"
        quietly qemu-x86_64 -plugin "$plugin,function=$function,arch=x86_64" -d plugin \
            -D "$work/amd64.log" "$ZODI_BUILD/bench/frame_bench" "${options[@]}"
        quietly valgrind -q --tool=callgrind --callgrind-out-file="$work/callgrind.out" \
            "$ZODI_BUILD/bench/frame_bench" "${options[@]}"
        arm=$(per_frame "$work/arm64.log")
        amd=$(per_frame "$work/amd64.log")
        printf '%-24s %14s %14s %10s %16s\n' "$benchmark" "$arm" "$amd" \
            "$(awk -v a="$arm" -v b="$amd" 'BEGIN { printf "%.2f", a / b }')" \
            "$(callgrind_per_frame "$work/callgrind.out")"
    done
fi
echo "$deb"
