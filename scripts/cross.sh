# shellcheck shell=bash
# The shared start-up of the builds that make the game's four libraries from source
# (scripts/windows.sh, web.sh): Debian 12's versions, pinned with the address and SHA-256 of their
# upstream tarball in Debian's archive (what `apt-get source --print-uris` gave), so that a build
# does not depend on what the archive holds later; each built once into a cache outside the
# clone, under a lock, in a folder named by a hash of all that makes it.
# Sourced, not run, by a script that has set $cache and lib_exports, and defined build_LIBRARY
# for each library and library_key_extra (see library_prefix).
set -euo pipefail
# A step that fails inside $(...) stops the script as it would outside.
shopt -s inherit_errexit

source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
# shellcheck disable=SC2034 # the library builds' make -j, exported through lib_exports
jobs=$(nproc)
zodi_source_date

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

# fetch LIBRARY: sets $fetched to the library's tarball in the cache's downloads/, its hash
# checked; downloads it when it is not there. A download that fails stops the script, naming
# the address.
fetch() {
    local name=$1
    # shellcheck disable=SC2154 # set by the script that sources this one
    fetched=$cache/downloads/${lib_uri[$name]##*/}
    fetched=${fetched//%2b/+}
    if [ -f "$fetched" ] && echo "${lib_sha256[$name]}  $fetched" | sha256sum -c --status; then
        return
    fi
    mkdir -p "$cache/downloads"
    rm -f "$fetched"
    # apt's helper checks the hash as it downloads.
    if ! /usr/lib/apt/apt-helper download-file "${lib_uri[$name]}" "$fetched" \
        "SHA256:${lib_sha256[$name]}" >&2; then
        rm -f "$fetched"
        echo "== $name: could not fetch ${lib_uri[$name]}" >&2
        exit 1
    fi
}

# library_prefix LIBRARY: sets $prefix to the cache folder the library is (or will be) installed
# in, named by a hash of what makes it: its tarball, its build steps (build_LIBRARY) and what
# library_key_extra LIBRARY prints (the compilers' versions, the toolchain, the patches).
library_prefix() {
    local name=$1 key
    key=$(
        {
            echo "${lib_sha256[$name]}"
            declare -f "build_$name"
            library_key_extra "$name"
        } | sha256sum | cut -c1-12
    )
    prefix=$cache/$name-${lib_version[$name]}-$key
}

# build_library LIBRARY: unpacks the library, applies its patches ($lib_patches/LIBRARY/*.patch,
# where the script sets lib_patches) and builds it into its cache folder, unless it is there
# already. A run holds the library's lock meanwhile, so that another run at the same time waits
# and then finds it built. The build step sees the variables that lib_exports names.
build_library() {
    local name=$1 work patch log lock
    mkdir -p "$cache"
    exec {lock}>"$cache/$name.lock"
    if ! flock -n "$lock"; then
        echo "== $name: waiting for another run that holds $cache/$name.lock"
        flock "$lock"
    fi
    library_prefix "$name"
    if [ -f "$prefix/.complete" ]; then
        echo "== $name ${lib_version[$name]}: cached in $prefix"
        exec {lock}>&-
        return
    fi
    fetch "$name"
    echo "== $name ${lib_version[$name]}: building into $prefix"
    local started=$SECONDS
    work=$cache/work/$name
    log=$cache/work/$name.log
    rm -rf "$work" "$prefix"
    mkdir -p "$work"
    tar -xf "$fetched" -C "$work" --strip-components=1
    local tarball_date
    tarball_date=$(find "$work" -mindepth 1 -printf '%T@\n' | sort -n | tail -n 1)
    if [ -n "${lib_patches:-}" ] && [ -d "$lib_patches/$name" ]; then
        for patch in "$lib_patches/$name"/*.patch; do
            patch -d "$work" -p1 --quiet <"$patch"
        done
    fi
    # At a lower priority, so that the machine stays usable meanwhile, in a bash of its own,
    # where a failing step stops the build (set -e does not act inside an if's condition). All
    # it prints goes to a log, shown whole when it fails. A tool that writes a time writes that
    # of the newest file of the tarball, not the build's or the game's last commit's: the cache
    # serves every later commit.
    # shellcheck disable=SC2154 # set by the script that sources this one
    export "${lib_exports[@]}"
    export -f "build_$name"
    # shellcheck disable=SC2016 # expanded by the inner bash, from its arguments
    if ! SOURCE_DATE_EPOCH=${tarball_date%.*} nice -n 10 bash -euo pipefail \
        -c 'cd "$1" && "build_$2" "$3"' build "$work" "$name" "$prefix" >"$log" 2>&1; then
        cat "$log" >&2
        echo "== $name: the build failed; its log, above, is $log" >&2
        exit 1
    fi
    touch "$prefix/.complete"
    rm -rf "$work" "$log"
    exec {lock}>&-
    echo "== $name: built in $((SECONDS - started)) s"
}

# build_libraries: builds those of the libraries not cached yet; sets prefixes (their folders),
# prefix_list (the same as a CMake list) and pkg_config_path (their pkg-config folders).
build_libraries() {
    local name started=$SECONDS
    prefixes=()
    for name in "${libraries[@]}"; do
        build_library "$name"
        prefixes+=("$prefix")
    done
    # shellcheck disable=SC2034 # for the script that sources this one
    prefix_list=$(IFS=';' && echo "${prefixes[*]}")
    pkg_config_path=$(printf '%s/lib/pkgconfig:' "${prefixes[@]}")
    pkg_config_path=${pkg_config_path%:}
    echo "== Libraries ready in $((SECONDS - started)) s"
}

# cross_start PACKAGE...: installs what is missing of the packages named and of the game's own,
# builds the libraries not cached yet (see build_libraries), and brings the Linux build's data
# files and icons up to date: a cross build takes them from there, as the generator runs on the
# build machine alone.
cross_start() {
    zodi_install_missing "$@" "${ZODI_PACKAGES[@]}"
    build_libraries
    echo "== Linux build: data files and icons"
    zodi_build default --target data icon >/dev/null
}
