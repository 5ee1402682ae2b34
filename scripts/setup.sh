# Shared by ./play and ./test: installs what is missing and builds into build/.
# Sourced, not run.

ZODI_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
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
# drawing, a Wayland compositor and zenity (SDL's message boxes there), and clang for the fuzz
# targets. Only ./test and the scripts install these: the sound server among them is not for a
# player's desktop.
ZODI_TEST_PACKAGES=(
    pocketsphinx pocketsphinx-en-us
    xvfb xauth xdotool x11-utils openbox wmctrl imagemagick desktop-file-utils
    xserver-xorg-core xserver-xorg-video-dummy x11-xserver-utils man-db appstream
    libgl1-mesa-dri weston zenity
    pulseaudio pulseaudio-utils
    clang libclang-rt-14-dev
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
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    "${sudo[@]}" apt-get update -q
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends \
        "${missing[@]}"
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
