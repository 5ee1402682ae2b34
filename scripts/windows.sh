#!/usr/bin/env bash
# Cross-builds the Windows release on Debian 12 (CMake's preset windows, then CPack's):
# build-win/zodi-vod-odido-VERSION-windows-x64.zip, unpacked beside it, and
# build-win/zodi-vod-odido-VERSION-setup.exe. Installs what is missing (through sudo when not
# root): mingw-w64 with POSIX threads, wine, NSIS, ccache. The four libraries the game needs are
# built from the upstream tarballs of Debian's own source packages, with our patches
# (scripts/windows/patches/LIBRARY/), once: each lies in a cache outside the clone
# (ZODI_WINDOWS_CACHE, or zodi-windows/ under XDG_CACHE_HOME or ~/.cache), in a folder named by
# its version and a hash of its tarball, patches, build steps and compilers, and a later run
# reuses it (scripts/cross.sh). The first run takes 15 to 25 minutes for them on two cores;
# later runs build the game alone. The data files and the icon come from the Linux build in
# build/ (brought up to date first). The last lines printed are the paths of the zip and the
# installer.
#
# With --test it then runs the end-to-end tests that make sense for the Windows build under wine
# (the screens of test_frontend and test_game, and test_windows: the close button, a message
# box, sound through Windows' audio, the installer), each on its own Xvfb, in a wine prefix of
# the cache (made once, some 10 s); the installer's test makes a fresh prefix of its own.
set -euo pipefail
run_tests=false
case "${1:-}" in
--test) run_tests=true ;;
"") ;;
*)
    echo "usage: $0 [--test]" >&2
    exit 2
    ;;
esac
root=$(cd "$(dirname "$0")/.." && pwd)
out=$root/build-win
cache=${ZODI_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/zodi-windows}
toolchain=$root/cmake/mingw-w64-x86_64.cmake
host=x86_64-w64-mingw32
# Our patches to the libraries, and what their build steps use.
lib_patches=$root/scripts/windows/patches
lib_exports=(host jobs toolchain)
source "$root/scripts/cross.sh"

packages=(
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
    wine wine64 nsis strip-nondeterminism ccache cmake make pkg-config unzip bzip2 icoutils
    imagemagick
)

# The build steps of each library, run in its unpacked source with the prefix to install into.
# Their text is part of the cache key: changing a flag here builds the library again. The source
# folder's path is mapped away in what the compiler writes (__FILE__ in assertions), and the
# linker stamps no time into a DLL's export table, so that a library built in another cache is
# the same bytes. Each keeps its licence for the packages.
build_openmpt() {
    # The library alone: no player, examples, tests or optional codecs (the game's songs are
    # modules, which it plays without them).
    ./configure --host=$host --prefix="$1" --enable-shared --disable-static \
        --disable-openmpt123 --disable-examples --disable-tests --disable-doxygen-doc \
        --without-zlib --without-mpg123 --without-ogg --without-vorbis --without-vorbisfile \
        --without-pulseaudio --without-portaudio --without-portaudiocpp --without-sdl2 \
        --without-sndfile --without-flac \
        CFLAGS="-g -O2 -ffile-prefix-map=$PWD=." CXXFLAGS="-g -O2 -ffile-prefix-map=$PWD=." \
        LDFLAGS=-Wl,--no-insert-timestamp
    make -j"$jobs"
    make install
    install -D -m 644 LICENSE "$1/share/licences/libopenmpt.txt"
}
build_mpg123() {
    # Decoding only: the game gives the samples to SDL itself.
    ./configure --host=$host --prefix="$1" --enable-shared --disable-static \
        --with-audio=dummy --enable-modules=no --enable-network=no \
        CFLAGS="-O2 -ffile-prefix-map=$PWD=." LDFLAGS=-Wl,--no-insert-timestamp
    make -j"$jobs"
    make install
    install -D -m 644 COPYING "$1/share/licences/mpg123.txt"
}
build_sdl2() {
    cmake -S . -B build -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_C_FLAGS="-ffile-prefix-map=$PWD=." \
        -DCMAKE_SHARED_LINKER_FLAGS=-Wl,--no-insert-timestamp \
        -DCMAKE_INSTALL_PREFIX="$1" -DSDL_SHARED=ON -DSDL_STATIC=OFF -DSDL_TEST=OFF \
        -DSDL_TESTS=OFF
    cmake --build build -j "$jobs"
    cmake --install build
    install -D -m 644 LICENSE.txt "$1/share/licences/SDL2.txt"
}
build_allegro() {
    # The library alone, with mingw-w64's DirectX headers; MINGDIR is where it looks for them.
    MINGDIR=/usr/$host cmake -S . -B build -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_FLAGS="-ffile-prefix-map=$PWD=." \
        -DCMAKE_SHARED_LINKER_FLAGS=-Wl,--no-insert-timestamp \
        -DCMAKE_INSTALL_PREFIX="$1" -DSHARED=ON \
        -DWANT_ALLEGROGL=OFF -DWANT_LOADPNG=OFF -DWANT_LOGG=OFF -DWANT_JPGALLEG=OFF \
        -DWANT_EXAMPLES=OFF -DWANT_TOOLS=OFF -DWANT_TESTS=OFF -DWANT_DOCS=OFF
    cmake --build build -j "$jobs"
    cmake --install build
    install -D -m 644 docs/txt/license.txt "$1/share/licences/allegro.txt"
    # It installs no pkg-config file on Windows; the game finds it through this one.
    mkdir -p "$1/lib/pkgconfig"
    cat >"$1/lib/pkgconfig/allegro.pc" <<'END'
prefix=${pcfiledir}/../..
Name: allegro
Description: Allegro game programming library
Version: 4.4.3.1
Cflags: -I${prefix}/include
Libs: -L${prefix}/lib -lalleg44
END
}

# What besides its tarball and build steps makes a library: the compilers and linker, the
# toolchain file and our patches.
library_key_extra() {
    local tool
    for tool in gcc-posix g++-posix ld; do
        "$host-$tool" --version | sed -n 1p
    done
    cat "$toolchain"
    if [ -d "$lib_patches/$1" ]; then
        cat "$lib_patches/$1"/*.patch
    fi
}

cross_start "${packages[@]}"

echo "== Cross-building the game into $out/build"
# Only the libraries built here: none of the build machine's own .pc files.
(cd "$root" && PKG_CONFIG_LIBDIR=$pkg_config_path cmake --preset windows \
    -DCMAKE_PREFIX_PATH="$prefix_list" -DCMAKE_FIND_ROOT_PATH="$prefix_list" >/dev/null)
(cd "$root" && nice -n 10 cmake --build --preset windows -j "$jobs")
version=$(cat "$out/build/packaging/version")

# The zip and the installer, of what `cmake --install` puts in a folder: the program, the DLLs it
# needs, the data files, the read-me and the licences.
echo "== Packing version $version"
# In UTC: a zip keeps its files' times as the local time of the machine that packs it.
(cd "$root" && TZ=UTC cpack --preset windows >/dev/null)
release=zodi-vod-odido-$version
zip=$out/$release-windows-x64.zip
installer=$out/$release-setup.exe
# The zip unpacked, as a player would, for the tests.
rm -rf "${zip%.zip}"
unzip -q "$zip" -d "$out"
echo "== Built in $SECONDS s"

if $run_tests; then
    zodi_install_packages --tests
    prefix=$cache/wine-prefix
    export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe="
    if [ ! -f "$prefix/system.reg" ]; then
        echo "== Making the wine prefix $prefix"
        env -u DISPLAY WINEPREFIX="$prefix" wineboot --init
        WINEPREFIX="$prefix" wineserver -w
    fi
    echo "== End-to-end tests under wine"
    (cd "$root/tests/e2e" &&
        ZODI_BIN="$root/scripts/windows/wine-game" \
            ZODI_WINDOWS_EXE="${zip%.zip}/zodi-vod-odido.exe" \
            ZODI_DATA_DIR="$ZODI_BUILD/data" ZODI_SHOTS_DIR="$out/e2e-shots" \
            ZODI_WINDOWS_SETUP="$installer" WINEPREFIX="$prefix" PYTHONDONTWRITEBYTECODE=1 \
            python3 -m unittest -v test_frontend test_game test_windows)
fi
echo "$zip"
echo "$installer"
