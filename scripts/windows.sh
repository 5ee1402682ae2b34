#!/usr/bin/env bash
# Cross-builds the Windows release on Debian 12: build-win/zodi-vod-odido-VERSION-windows-x64.zip
# and build-win/zodi-vod-odido-VERSION-setup.exe. Installs what is missing (through sudo when not
# root): mingw-w64 with POSIX threads, wine, NSIS, ccache. The four libraries the game needs are
# built from the upstream tarballs of Debian's own source packages, with our patches
# (scripts/windows/patches/LIBRARY/), once: each lies in a cache outside the clone
# (ZODI_WINDOWS_CACHE, or zodi-windows/ under XDG_CACHE_HOME or ~/.cache), in a folder named by
# its version and a hash of its tarball, patches and build steps, and a later run reuses it.
# The first run takes 15 to 25 minutes for them on two cores; later runs build the game alone.
# The data files and the icon come from the Linux build in build/ (brought up to date first).
# The last lines printed are the paths of the zip and the installer.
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
jobs=$(nproc)
# Our patches to the libraries, and what their build steps use.
lib_patches=$root/scripts/windows/patches
lib_exports=(host jobs toolchain)

source "$root/scripts/tarballs.sh"
source "$root/scripts/setup.sh"

packages=(
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
    wine wine64 nsis ccache cmake make pkg-config zip unzip bzip2 icoutils imagemagick
)

# The build steps of each library, run in its unpacked source with the prefix to install into.
# Their text is part of the cache key: changing a flag here builds the library again.
build_openmpt() {
    # The library alone: no player, examples, tests or optional codecs (the game's songs are
    # modules, which it plays without them).
    ./configure --host=$host --prefix="$1" --enable-shared --disable-static \
        --disable-openmpt123 --disable-examples --disable-tests --disable-doxygen-doc \
        --without-zlib --without-mpg123 --without-ogg --without-vorbis --without-vorbisfile \
        --without-pulseaudio --without-portaudio --without-portaudiocpp --without-sdl2 \
        --without-sndfile --without-flac >/dev/null
    make -j"$jobs" >/dev/null
    make install >/dev/null
}
build_mpg123() {
    # Decoding only: the game gives the samples to SDL itself.
    ./configure --host=$host --prefix="$1" --enable-shared --disable-static \
        --with-audio=dummy --enable-modules=no --enable-network=no >/dev/null
    make -j"$jobs" >/dev/null
    make install >/dev/null
}
build_sdl2() {
    cmake -S . -B build -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$1" -DSDL_SHARED=ON -DSDL_STATIC=OFF -DSDL_TEST=OFF \
        -DSDL_TESTS=OFF >/dev/null
    cmake --build build -j "$jobs" >/dev/null
    cmake --install build >/dev/null
}
build_allegro() {
    # The library alone, with mingw-w64's DirectX headers; MINGDIR is where it looks for them.
    MINGDIR=/usr/$host cmake -S . -B build -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$1" -DSHARED=ON \
        -DWANT_ALLEGROGL=OFF -DWANT_LOADPNG=OFF -DWANT_LOGG=OFF -DWANT_JPGALLEG=OFF \
        -DWANT_EXAMPLES=OFF -DWANT_TOOLS=OFF -DWANT_TESTS=OFF -DWANT_DOCS=OFF >/dev/null
    cmake --build build -j "$jobs" >/dev/null
    cmake --install build >/dev/null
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

# What besides its tarball and build steps makes a library: the toolchain and our patches.
library_key_extra() {
    cat "$toolchain"
    if [ -d "$lib_patches/$1" ]; then
        cat "$lib_patches/$1"/*.patch
    fi
}

# The DLLs that a program or DLL imports, by name.
imported_dlls() {
    x86_64-w64-mingw32-objdump -p "$1" | sed -n 's/^\s*DLL Name: //p'
}

# stage_dlls PROGRAM FOLDER SEARCH...: copies into FOLDER every DLL that PROGRAM needs, directly
# or through another, found in the SEARCH folders; those found nowhere are Windows' own.
stage_dlls() {
    local program=$1 folder=$2
    shift 2
    local pending=("$program") seen=" " file dll dir
    while [ ${#pending[@]} -gt 0 ]; do
        file=${pending[0]}
        pending=("${pending[@]:1}")
        for dll in $(imported_dlls "$file"); do
            case "$seen" in *" ${dll,,} "*) continue ;; esac
            seen+="${dll,,} "
            for dir in "$@"; do
                if [ -f "$dir/$dll" ]; then
                    # Without their debugging information, most of their size.
                    x86_64-w64-mingw32-strip --strip-unneeded -o "$folder/$dll" "$dir/$dll"
                    pending+=("$dir/$dll")
                    break
                fi
            done
        done
    done
}

# license_from LIBRARY PATH: a file of the library's tarball, by its path inside.
license_from() {
    local tarball
    tarball=$(fetch "$1")
    tar -xOf "$tarball" --wildcards "*/$2"
}

# nsis_lists STAGE FILES UNFILES: NSIS commands that install every file of the release folder,
# and those that remove exactly those files and then their folders, deepest first.
nsis_lists() {
    local stage=$1 files=$2 unfiles=$3 dir file
    : >"$files"
    : >"$unfiles"
    # Folders as paths under the stage, "" for the stage itself.
    while IFS= read -r dir; do
        echo "SetOutPath \"\$INSTDIR${dir//\//\\}\"" >>"$files"
        while IFS= read -r file; do
            echo "File \"$stage$dir/$file\"" >>"$files"
            echo "Delete \"\$INSTDIR${dir//\//\\}\\$file\"" >>"$unfiles"
        done < <(find "$stage$dir" -maxdepth 1 -type f -printf '%f\n' | sort)
    done < <(find "$stage" -type d -printf '/%P\n' | sed 's#^/$##' | sort)
    while IFS= read -r dir; do
        echo "RMDir \"\$INSTDIR${dir//\//\\}\"" >>"$unfiles"
    done < <(find "$stage" -mindepth 1 -type d -printf '/%P\n' | sort -r)
}

zodi_install_missing "${packages[@]}"
started=$SECONDS
for name in "${libraries[@]}"; do
    build_library "$name"
done
prefixes=()
for name in "${libraries[@]}"; do
    prefixes+=("$(library_prefix "$name")")
done

# The data files and the icons from the Linux build.
zodi_install_packages
echo "== Linux build: data files and icons"
zodi_build "$ZODI_BUILD" --target data icon >/dev/null

echo "== Cross-building the game into $out/build"
pkg_config_path=$(printf '%s/lib/pkgconfig:' "${prefixes[@]}")
prefix_list=$(IFS=';' && echo "${prefixes[*]}")
# Only the libraries built here: none of the build machine's own .pc files.
PKG_CONFIG_LIBDIR=${pkg_config_path%:} cmake -S "$root" -B "$out/build" \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_PREFIX_PATH="$prefix_list" -DCMAKE_FIND_ROOT_PATH="$prefix_list" \
    -DZODI_BUILD_TESTS=OFF -DZODI_BUILD_DATA=OFF -DZODI_ICON_DIR="$ZODI_BUILD/assets/icon" \
    >/dev/null
nice -n 10 cmake --build "$out/build" -j "$jobs"
version=$(cat "$out/build/packaging/version")

echo "== Packing version $version"
release=zodi-vod-odido-$version
stage=$out/$release
rm -rf "$stage"
mkdir -p "$stage/licences"
cp "$out/build/zodi-vod-odido.exe" "$stage/"
x86_64-w64-mingw32-strip "$stage/zodi-vod-odido.exe"
dll_folders=()
for prefix in "${prefixes[@]}"; do
    dll_folders+=("$prefix/bin")
done
dll_folders+=("$(dirname "$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name)")"
    "/usr/$host/lib")
stage_dlls "$stage/zodi-vod-odido.exe" "$stage" "${dll_folders[@]}"
# The data folder holds the data files alone.
cp "$ZODI_BUILD/data/"* "$stage/"
sed 's/$/\r/' "$root/packaging/windows/README.txt" >"$stage/README.txt"
sed 's/$/\r/' "$root/debian/copyright" >"$stage/licences/zodi-vod-odido.txt"
license_from sdl2 LICENSE.txt >"$stage/licences/SDL2.txt"
license_from allegro docs/txt/license.txt >"$stage/licences/allegro.txt"
license_from mpg123 COPYING >"$stage/licences/mpg123.txt"
license_from openmpt LICENSE >"$stage/licences/libopenmpt.txt"
cp "/usr/share/doc/gcc-mingw-w64-x86-64-posix-runtime/copyright" \
    "$stage/licences/gcc-runtime.txt"
cp "/usr/share/doc/mingw-w64-x86-64-dev/copyright" "$stage/licences/mingw-w64.txt"

zip=$out/$release-windows-x64.zip
rm -f "$zip"
(cd "$out" && zip -q -r -X "$zip" "$release")

installer=$out/$release-setup.exe
nsis_lists "$stage" "$out/build/packaging/install-files.nsh" \
    "$out/build/packaging/uninstall-files.nsh"
makensis -V2 -DVERSION="$version" -DSTAGE="$stage" \
    -DFILES="$out/build/packaging/install-files.nsh" \
    -DUNFILES="$out/build/packaging/uninstall-files.nsh" \
    -DICON="$out/build/packaging/zodi-vod-odido.ico" -DOUTFILE="$installer" \
    "$root/packaging/windows/installer.nsi"
echo "== Built in $((SECONDS - started)) s"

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
        ZODI_BIN="$root/scripts/windows/wine-game" ZODI_WINDOWS_EXE="$stage/zodi-vod-odido.exe" \
            ZODI_DATA_DIR="$ZODI_BUILD/data" ZODI_SHOTS_DIR="$out/e2e-shots" \
            ZODI_WINDOWS_SETUP="$installer" WINEPREFIX="$prefix" PYTHONDONTWRITEBYTECODE=1 \
            python3 -m unittest -v test_frontend test_game test_windows)
fi
echo "$zip"
echo "$installer"
