#!/usr/bin/env bash
# Cross-builds for Windows on Debian 12: so far the libraries the game needs. Installs what is
# missing (through sudo when not root): mingw-w64 with POSIX threads, wine, NSIS, ccache. The
# four libraries are built from the upstream tarballs of Debian's own source packages, with our
# patches (scripts/windows/patches/LIBRARY/), once: each lies in a cache outside the clone
# (ZODI_WINDOWS_CACHE, or zodi-windows/ under XDG_CACHE_HOME or ~/.cache), in a folder named by
# its version and a hash of its tarball, patches and build steps, and a later run reuses it.
# The first run takes about 25 minutes for them on two cores; later runs build none of them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$root/build-win
cache=${ZODI_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/zodi-windows}
toolchain=$root/cmake/mingw-w64-x86_64.cmake
host=x86_64-w64-mingw32
jobs=$(nproc)
sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)

# The libraries: Debian 12's versions, pinned with the address and SHA-256 of their upstream
# tarball in Debian's archive (what `apt-get source --print-uris` gave), so that a build does not
# depend on what the archive holds later.
archive=http://deb.debian.org/debian/pool/main
declare -A lib_version=(
    [sdl2]=2.26.5 [allegro]=4.4.3.1 [mpg123]=1.31.2 [openmpt]=0.6.9
)
declare -A lib_uri=(
    [sdl2]=$archive/libs/libsdl2/libsdl2_2.26.5%2bdfsg.orig.tar.gz
    [allegro]=$archive/a/allegro4.4/allegro4.4_4.4.3.1.orig.tar.gz
    [mpg123]=$archive/m/mpg123/mpg123_1.31.2.orig.tar.bz2
    [openmpt]=$archive/libo/libopenmpt/libopenmpt_0.6.9.orig.tar.gz
)
declare -A lib_sha256=(
    [sdl2]=b3f2c822151804125d08db94c65852f711c2e5df2145a59da120748dc32eb9c3
    [allegro]=ec19dbc9a021244582b4819b3583ee594b50141f9fcf6944a4ed8069cbf8d4d4
    [mpg123]=b17f22905e31f43b6b401dfdf6a71ed11bb7d056f68db449d70b9f9ae839c7de
    [openmpt]=479e975abb7dc0fa9cad41bdd31f255d78d43e0726546208058d3c3fcf7b6e5a
)
# libopenmpt, the longest by far, first.
libraries=(openmpt mpg123 sdl2 allegro)

packages=(
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
    wine wine64 nsis ccache cmake make pkg-config zip unzip bzip2 icoutils imagemagick
)

install_packages() {
    local missing=() package
    for package in "${packages[@]}"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
            missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    "${sudo[@]}" apt-get update -q
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends \
        "${missing[@]}"
}

# fetch LIBRARY: the library's tarball in the cache's downloads/, its hash checked.
fetch() {
    local name=$1
    local file=$cache/downloads/${lib_uri[$name]##*/}
    file=${file//%2b/+}
    if [ -f "$file" ] && echo "${lib_sha256[$name]}  $file" | sha256sum -c --status; then
        echo "$file"
        return
    fi
    mkdir -p "$cache/downloads"
    rm -f "$file"
    # apt's helper checks the hash as it downloads.
    /usr/lib/apt/apt-helper download-file "${lib_uri[$name]}" "$file" \
        "SHA256:${lib_sha256[$name]}" >&2
    echo "${lib_sha256[$name]}  $file" | sha256sum -c --status
    echo "$file"
}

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

# library_prefix LIBRARY: the cache folder the library is (or will be) installed in.
library_prefix() {
    local name=$1 key
    key=$(
        {
            echo "${lib_sha256[$name]}"
            declare -f "build_$name"
            cat "$toolchain"
            if [ -d "$root/scripts/windows/patches/$name" ]; then
                cat "$root/scripts/windows/patches/$name"/*.patch
            fi
        } | sha256sum | cut -c1-12
    )
    echo "$cache/$name-${lib_version[$name]}-$key"
}

# build_library LIBRARY: unpacks, patches and builds the library into its cache folder, unless
# it is there already.
build_library() {
    local name=$1 prefix tarball work patch
    prefix=$(library_prefix "$name")
    if [ -f "$prefix/.complete" ]; then
        echo "== $name ${lib_version[$name]}: cached in $prefix"
        return
    fi
    tarball=$(fetch "$name")
    echo "== $name ${lib_version[$name]}: building into $prefix"
    local started=$SECONDS
    work=$cache/work/$name
    rm -rf "$work" "$prefix"
    mkdir -p "$work"
    tar -xf "$tarball" -C "$work" --strip-components=1
    if [ -d "$root/scripts/windows/patches/$name" ]; then
        for patch in "$root/scripts/windows/patches/$name"/*.patch; do
            patch -d "$work" -p1 --quiet <"$patch"
        done
    fi
    # At a lower priority, so that the machine stays usable meanwhile.
    (cd "$work" && renice -n 10 -p "$BASHPID" >/dev/null && "build_$name" "$prefix")
    touch "$prefix/.complete"
    rm -rf "$work"
    echo "== $name: built in $((SECONDS - started)) s"
}

install_packages
for name in "${libraries[@]}"; do
    build_library "$name"
done
