#!/usr/bin/env bash
# Builds the Debian package from this tree: build-deb/zodi-vod-odido_VERSION_ARCH.deb.
# Installs the build dependencies that debian/control names (through sudo when not root), copies
# the tree's files (those git tracks and new ones it does not ignore) into build-deb/, and builds
# there with dpkg-buildpackage, which makes the game's data files from source on the way.
# The last line printed is the path of the .deb.
set -euo pipefail
shopt -s inherit_errexit
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/setup.sh"
# The last commit's time in place of the build's, as in every package of a release: dpkg would
# take the changelog entry's.
zodi_source_date
out=$root/build-deb
sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)

install_build_dependencies() {
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get build-dep -y -q --no-install-recommends \
        "$root/"
}
if ! dpkg-checkbuilddeps "$root/debian/control" 2>/dev/null; then
    echo "Installing the build dependencies from debian/control"
    install_build_dependencies || { "${sudo[@]}" apt-get update -q && install_build_dependencies; }
fi

version=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)
source_dir=$out/zodi-vod-odido-$version
zodi_copy_tree "$source_dir"

(cd "$source_dir" && dpkg-buildpackage -us -uc -b -J"$(nproc)")
deb=$out/zodi-vod-odido_${version}_$(dpkg-architecture -q DEB_HOST_ARCH).deb
test -f "$deb"
echo "$deb"
