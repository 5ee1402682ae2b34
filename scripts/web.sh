#!/usr/bin/env bash
# Builds the game for the browser with Debian 12's emscripten (CMake's preset web) into
# build-web/: index.html, the .js, the .wasm and the .data (the data files) named by a hash of
# their content, the service worker that keeps them for offline play, the manifest and icons for
# an install to a home screen, and Brotli and gzip copies of each text and program file, for any
# static web server.
# Installs what is missing (through sudo when not root): emscripten, brotli, Chromium, Firefox,
# WebKitGTK's WebDriver, Python's websocket client, ImageMagick, Xvfb and PulseAudio (which the
# tests drive, read and hear it with). The four libraries the game needs are built with
# emscripten from the upstream tarballs of Debian's own source packages, once: each lies in a
# cache outside the clone (ZODI_WEB_CACHE, or zodi-web/ under XDG_CACHE_HOME or ~/.cache), in a
# folder named by its version and a hash of its tarball, build steps and compiler, and a later
# run reuses it (scripts/cross.sh). The first run takes some 15 minutes for them on two cores;
# later runs build the game alone. emscripten's own "ports" would download their sources at build
# time: none is used.
# The data files come from the Linux build in build/ (brought up to date first).
# Once built, it prints the path of the page, then that of the same files in a zip for the release.
#
# With --serve it then serves the page on http://127.0.0.1:8000/ (ZODI_WEB_PORT) for a player to
# try, until Ctrl+C. With --test it runs the end-to-end tests of the page in headless Chromium
# (tests/e2e/test_web.py), which serve it themselves, and Lighthouse's audit of it as an installable
# web app (fetched from the npm registry into the cache once), then the page's scenarios in Firefox
# and WebKit (tests/e2e/test_web_engines.py); the screenshots go to build-web/e2e-shots.
set -euo pipefail
serve=false
run_tests=false
case "${1:-}" in
--serve) serve=true ;;
--test) run_tests=true ;;
"") ;;
*)
    echo "usage: $0 [--serve | --test]" >&2
    exit 2
    ;;
esac
root=$(cd "$(dirname "$0")/.." && pwd)
out=$root/build-web
cache=${ZODI_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/zodi-web}
host=wasm32-unknown-linux
# What the libraries' build steps use.
lib_exports=(host jobs)
source "$root/scripts/cross.sh"

packages=(
    emscripten cmake make pkg-config bzip2 brotli strip-nondeterminism chromium python3-websocket
    imagemagick
    # The other engines the tests play the page in: Firefox, and WebKitGTK's MiniBrowser with its
    # WebDriver, on Xvfb with Mesa's software OpenGL; each with a sound server of its own.
    firefox-esr webkit2gtk-driver xvfb libgl1-mesa-dri pulseaudio pulseaudio-utils
)

# Debian's emscripten on Debian's node: node does not look in Debian's module folder by itself
# (emscripten's acorn lies there), and emscripten runs its tools with the system's Python.
export NODE_PATH=/usr/share/nodejs EMSDK_PYTHON=/usr/bin/python3

# The build steps of each library, run in its unpacked source with the prefix to install into.
# Their text is part of the cache key: changing a flag here builds the library again. All are
# static: a web page links one module. Without --host, configure tries to run what it compiles.
# The source folder's path is mapped away in what the compiler writes (__FILE__ in assertions),
# so that a library built in another cache is the same bytes.
build_openmpt() {
    # The game's song is an Impulse Tracker module: the loaders of the other formats, a fifth of
    # the page's program, leave the list that opens a module, and with it the link.
    sed -i '/^\tMPT_DECLARE_FORMAT(/{/(IT)/!d}' soundlib/Sndfile.cpp
    [ "$(grep -c '^.MPT_DECLARE_FORMAT(' soundlib/Sndfile.cpp)" -eq 1 ]
    grep -q 'MPT_DECLARE_FORMAT(IT),' soundlib/Sndfile.cpp
    # The library alone: no player, examples, tests or optional codecs (the game's songs are
    # modules, which it plays without them).
    emconfigure ./configure --host=$host --prefix="$1" --disable-shared --enable-static \
        --disable-openmpt123 --disable-examples --disable-tests --disable-doxygen-doc \
        --without-zlib --without-mpg123 --without-ogg --without-vorbis --without-vorbisfile \
        --without-pulseaudio --without-portaudio --without-portaudiocpp --without-sdl2 \
        --without-sndfile --without-flac \
        CFLAGS="-O2 -ffile-prefix-map=$PWD=." CXXFLAGS="-O2 -ffile-prefix-map=$PWD=."
    emmake make -j"$jobs"
    emmake make install
}
build_mpg123() {
    # Decoding only, in portable C: the game gives the samples to SDL itself, and the programs
    # and output modules have no place in a page.
    emconfigure ./configure --host=$host --prefix="$1" --disable-shared --enable-static \
        --with-cpu=generic_fpu --with-audio=dummy --enable-modules=no --enable-network=no \
        CFLAGS="-O2 -ffile-prefix-map=$PWD=."
    emmake make -j"$jobs" src/libmpg123/libmpg123.la
    emmake make install-libLTLIBRARIES install-includeHEADERS install-nodist_includeHEADERS \
        install-pkgconfigDATA
}
build_sdl2() {
    # Without threads (SDL's default under emscripten): they would need a page served with
    # cross-origin isolation. Lean (SDL's own switch): without its fast blits between formats,
    # RLE, YUV and software renderer, which the page never uses, as it draws into the window's
    # surface in that surface's own format.
    emcmake cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$1" \
        -DCMAKE_C_FLAGS="-DSDL_LEAN_AND_MEAN=1 -ffile-prefix-map=$PWD=." \
        -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_TESTS=OFF
    cmake --build build -j "$jobs"
    cmake --install build
}
build_allegro() {
    # Its unix platform without any of its drivers: the game draws into Allegro's memory bitmaps
    # and shows them through SDL. There is no librt to find; its functions are in libc.
    emcmake cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$1" \
        -DCMAKE_C_FLAGS="-ffile-prefix-map=$PWD=." -DSHARED=OFF -DRT_LIBRARY=c -DWANT_X11=OFF -DWANT_MODULES=OFF -DWANT_OSS=OFF \
        -DWANT_ALSA=OFF -DWANT_JACK=OFF -DWANT_SGIAUDIO=OFF -DWANT_ALLEGROGL=OFF \
        -DWANT_LOADPNG=OFF -DWANT_LOGG=OFF -DWANT_JPGALLEG=OFF -DWANT_EXAMPLES=OFF \
        -DWANT_TOOLS=OFF -DWANT_TESTS=OFF -DWANT_DOCS=OFF
    cmake --build build -j "$jobs"
    cmake --install build
}

# What besides its tarball and build steps makes a library: emscripten's version and that of the
# clang it runs.
library_key_extra() {
    # All of its output read (sed, not head), so that emcc does not write into a closed pipe.
    emcc -v 2>&1 | sed -n 1,2p
}

cross_start "${packages[@]}"

echo "== Building the game with emscripten into $out/build"
# pkg-config sees the libraries built here alone. What it found before is forgotten (-U), so that
# a library built anew is the one linked.
(cd "$root" && PKG_CONFIG_LIBDIR=$pkg_config_path cmake --preset web \
    -U '__pkg_config_checked_*' -U 'pkgcfg_lib_*' \
    -DCMAKE_PREFIX_PATH="$prefix_list" -DCMAKE_FIND_ROOT_PATH="$prefix_list" >/dev/null)
(cd "$root" && nice -n 10 cmake --build --preset web -j "$jobs")
# The page and its files alone, with their Brotli and gzip copies, for any static web server;
# nothing of an earlier build left beside them. And the same in a zip, for the release.
find "$out" -maxdepth 1 -type f -delete
cmake --install "$out/build" --prefix "$out" >/dev/null
(cd "$root" && TZ=UTC cpack --preset web >/dev/null)
echo "== Built in $SECONDS s"
echo "$out/index.html"
echo "$out/build/zodi-vod-odido-$(cat "$out/build/packaging/version")-web.zip"

if $run_tests; then
    # Lighthouse, the outside judge of the page as a web app, from the npm registry, once, into
    # the cache; Debian's npm where the machine has none.
    lighthouse_version=11.7.1
    lighthouse=$cache/lighthouse-$lighthouse_version
    if [ ! -e "$lighthouse/done" ]; then
        command -v npm >/dev/null || zodi_install_missing npm
        rm -rf "$lighthouse"
        npm install --prefix "$lighthouse" --no-audit --no-fund --loglevel=error \
            "lighthouse@$lighthouse_version"
        touch "$lighthouse/done"
    fi
    echo "== End-to-end tests in headless Chromium"
    # Debian's Python, which has the websocket client installed above. Both runs go on whatever
    # the other's outcome; the script fails if either did.
    tests_status=0
    (cd "$root/tests/e2e" &&
        ZODI_WEB_BUILD="$out" ZODI_SHOTS_DIR="$out/e2e-shots" PYTHONDONTWRITEBYTECODE=1 \
            ZODI_LIGHTHOUSE="$lighthouse/node_modules/lighthouse/cli/index.js" \
            /usr/bin/python3 -m unittest -v test_web) || tests_status=$?
    echo "== End-to-end tests in Firefox and WebKit"
    (cd "$root/tests/e2e" &&
        ZODI_WEB_BUILD="$out" ZODI_SHOTS_DIR="$out/e2e-shots" PYTHONDONTWRITEBYTECODE=1 \
            /usr/bin/python3 -m unittest -v test_web_engines) || tests_status=$?
    [ "$tests_status" -eq 0 ] || exit "$tests_status"
fi
if $serve; then
    port=${ZODI_WEB_PORT:-8000}
    echo "== Serving on http://127.0.0.1:$port/ (Ctrl+C ends it)"
    # Python's server names .wasm's type, which browsers need to compile it as it downloads.
    exec /usr/bin/python3 -m http.server --bind 127.0.0.1 --directory "$out" "$port"
fi
