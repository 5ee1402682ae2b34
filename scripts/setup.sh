# Shared by ./play and ./test: installs what is missing and builds into build/.
# Sourced, not run.

ZODI_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
ZODI_BUILD=$ZODI_ROOT/build

# Debian 12 packages: compiler and build tools (ccache makes rebuilds cheap), the libraries (SDL2_mixer only as the
# benchmarks' peer), the data tools and fonts, and what the tests drive the game with and check
# the installed files with (the manual page, the software-centre metadata).
ZODI_PACKAGES=(
    build-essential cmake pkg-config git python3
    liballegro4-dev libsdl2-dev libx11-dev libmpg123-dev libopenmpt-dev libfreetype-dev
    libgtest-dev libbenchmark-dev libsdl2-mixer-dev
    twolame espeak-ng flite sox fonts-ocr-a fonts-bebas-neue pocketsphinx pocketsphinx-en-us
    xvfb xauth xdotool x11-utils xfonts-75dpi openbox wmctrl imagemagick desktop-file-utils
    xserver-xorg-core xserver-xorg-video-dummy x11-xserver-utils man-db appstream
    pulseaudio pulseaudio-utils
    clang libclang-rt-14-dev ccache
)

zodi_install_packages() {
    local missing=()
    local package
    for package in "${ZODI_PACKAGES[@]}"; do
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

# zodi_build <build folder> [cmake options...] [--target <target>...]
# Configures, then builds the targets named, or all of them.
zodi_build() {
    local folder=$1
    shift
    local options=()
    while [ $# -gt 0 ] && [ "$1" != --target ]; do
        options+=("$1")
        shift
    done
    cmake -S "$ZODI_ROOT" -B "$folder" "${options[@]}" >/dev/null
    cmake --build "$folder" -j "$(nproc)" "$@"
}
