# The four libraries the game needs, for the builds that make them from source (Windows, the
# web): Debian 12's versions, pinned with the address and SHA-256 of their upstream tarball in
# Debian's archive (what `apt-get source --print-uris` gave), so that a build does not depend on
# what the archive holds later. Sourced, not run, after the script has set $cache.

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

# fetch LIBRARY: the library's tarball in the cache's downloads/ ($cache), its hash checked.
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

# library_prefix LIBRARY: the cache folder the library is (or will be) installed in, named by a
# hash of what makes it: its tarball, its build steps (build_LIBRARY, which the script defines)
# and what the script's library_key_extra LIBRARY prints (the toolchain, the patches).
library_prefix() {
    local name=$1 key
    key=$(
        {
            echo "${lib_sha256[$name]}"
            declare -f "build_$name"
            library_key_extra "$name"
        } | sha256sum | cut -c1-12
    )
    echo "$cache/$name-${lib_version[$name]}-$key"
}

# build_library LIBRARY: unpacks the library, applies its patches ($lib_patches/LIBRARY/*.patch,
# where the script sets lib_patches) and builds it into its cache folder, unless it is there
# already. The build step sees the variables that lib_exports names.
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
    if [ -n "${lib_patches:-}" ] && [ -d "$lib_patches/$name" ]; then
        for patch in "$lib_patches/$name"/*.patch; do
            patch -d "$work" -p1 --quiet <"$patch"
        done
    fi
    # At a lower priority, so that the machine stays usable meanwhile, in a bash of its own,
    # where a failing step stops the build (set -e does not act inside an if's condition). What
    # it prints goes to a log, shown when it fails.
    export "${lib_exports[@]}"
    export -f "build_$name"
    if ! nice -n 10 bash -euo pipefail -c 'cd "$1" && "build_$2" "$3"' build "$work" "$name" \
        "$prefix" >"$cache/work/$name.log" 2>&1; then
        tail -n 40 "$cache/work/$name.log"
        echo "== $name: the build failed; its log is $cache/work/$name.log" >&2
        return 1
    fi
    touch "$prefix/.complete"
    rm -rf "$work" "$cache/work/$name.log"
    echo "== $name: built in $((SECONDS - started)) s"
}
