# shellcheck shell=bash
# Shared by ./play and ./test: installs what is missing and builds into build/.
# Sourced, not run.

ZODI_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# shellcheck disable=SC2034 # for the scripts that source this one
ZODI_BUILD=$ZODI_ROOT/build

# Debian 12 packages that build and run the game and its data: compiler and build tools (ccache
# makes rebuilds cheap), the libraries (the test and benchmark libraries too, which the shared
# build folder is configured with; SDL2_mixer only as the benchmarks' peer), the data tools and
# fonts, the X font of SDL's message boxes, and the window decorations of SDL on Wayland.
ZODI_PACKAGES=(
    build-essential cmake pkg-config git python3 ccache
    liballegro4-dev libsdl2-dev libx11-dev libxext-dev libwayland-dev libmpg123-dev libopenmpt-dev
    libfreetype-dev zlib1g-dev
    libgtest-dev libbenchmark-dev libsdl2-mixer-dev
    twolame espeak-ng flite sox fonts-ocr-a fonts-bebas-neue xfonts-75dpi
    libdecor-0-plugin-1-cairo
)
# And what the tests need beyond them: the speech recogniser of the voices' check, the X servers,
# window manager and tools that drive the game, a sound server, the checkers of the installed
# files (manual page, software-centre metadata), Mesa's OpenGL drivers for the GPU's way of
# drawing, a Wayland compositor and zenity (SDL's message boxes there), clang for the fuzz
# targets, shellcheck for the scripts and node for the page's audio worklet. Only ./test and the
# scripts install these: the sound server among them is not for a player's desktop.
ZODI_TEST_PACKAGES=(
    pocketsphinx pocketsphinx-en-us
    xvfb xauth xdotool x11-utils openbox wmctrl imagemagick desktop-file-utils
    xserver-xorg-core xserver-xorg-video-dummy x11-xserver-utils man-db appstream
    libgl1-mesa-dri weston zenity
    pulseaudio pulseaudio-utils
    clang libclang-rt-14-dev
    shellcheck
    nodejs
)

# zodi_install_missing PACKAGE...: installs those of the packages that are not installed yet,
# through sudo when not root.
zodi_install_missing() {
    local missing=() package
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
            missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    zodi_apt update -q && zodi_apt install -y -q --no-install-recommends "${missing[@]}"
}

# How long the set-up waits for another program (a desktop's automatic updates, a second script)
# to let go of the package manager, in seconds.
ZODI_APT_LOCK_WAIT=${ZODI_APT_LOCK_WAIT:-300}

# zodi_apt ARGUMENT...: apt-get with those arguments, through sudo when not root. While another
# program holds the package manager's lock it says so once and tries again every few seconds;
# after ZODI_APT_LOCK_WAIT seconds it gives up with a message. apt-get's own wait
# (DPkg::Lock::Timeout) covers installing only, not the package lists' update.
zodi_apt() {
    local sudo=() errors deadline=$((SECONDS + ZODI_APT_LOCK_WAIT)) waiting=false status
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    errors=$(mktemp)
    while true; do
        status=0
        "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get "$@" 2>"$errors" || status=$?
        if [ $status -eq 0 ] || ! grep -q "Could not get lock" "$errors"; then
            cat "$errors" >&2
            rm -f "$errors"
            return $status
        fi
        if [ $SECONDS -ge $deadline ]; then
            cat "$errors" >&2
            rm -f "$errors"
            echo "The package manager stayed busy for $ZODI_APT_LOCK_WAIT s (another program" \
                "holds its lock): try again once that program is done." >&2
            return 1
        fi
        if ! $waiting; then
            echo "Waiting for the package manager: another program holds its lock" \
                "($(grep -m1 -o "held by process.*" "$errors" || echo "its lock file"))..."
            waiting=true
        fi
        sleep 2
    done
}

# zodi_install_packages [--tests]: installs what is missing of the game's packages, and with
# --tests of the tests' too.
zodi_install_packages() {
    local wanted=("${ZODI_PACKAGES[@]}")
    [ "${1:-}" = --tests ] && wanted+=("${ZODI_TEST_PACKAGES[@]}")
    zodi_install_missing "${wanted[@]}"
}

# zodi_build PRESET [cmake options...] [--target TARGET...]
# Configures with one of CMakePresets.json's presets (options on top of it), then builds the
# targets named, or all of them.
zodi_build() {
    local preset=$1
    shift
    local options=()
    while [ $# -gt 0 ] && [ "$1" != --target ]; do
        options+=("$1")
        shift
    done
    (cd "$ZODI_ROOT" && cmake --preset "$preset" "${options[@]}" >/dev/null &&
        cmake --build --preset "$preset" -j "$(nproc)" "$@")
}

# zodi_source_date: exports SOURCE_DATE_EPOCH, unless it is set, as the time of the last commit
# (in a source archive, of the newest changelog entry). Compilers, linkers, dpkg and our
# packaging write it in place of the time of the build, so that two builds of one commit give
# the same bytes.
zodi_source_date() {
    if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
        SOURCE_DATE_EPOCH=$(git -C "$ZODI_ROOT" log -1 --format=%ct 2>/dev/null ||
            dpkg-parsechangelog -l "$ZODI_ROOT/debian/changelog" -S Timestamp)
        export SOURCE_DATE_EPOCH
    fi
}

# zodi_copy_tree FOLDER: copies the tree's files (those git tracks and new ones it does not
# ignore) into FOLDER, a package's source, every file with the last commit's time: a package
# keeps a file's own time where it is older, and a checkout's times are those of the checkout.
zodi_copy_tree() {
    zodi_source_date
    rm -rf "$1"
    mkdir -p "$1"
    # shellcheck disable=SC2016 # expanded by the inner sh, from its arguments
    (cd "$ZODI_ROOT" && git ls-files -z --cached --others --exclude-standard |
        xargs -0 sh -c 'for f; do [ -e "$f" ] && printf "%s\0" "$f"; done' sh |
        tar --null -T - --mtime="@$SOURCE_DATE_EPOCH" -cf -) | tar -C "$1" -xf -
}
