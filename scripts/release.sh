#!/usr/bin/env bash
# Builds the whole release of this clone's last commit into dist/, every file of it the same bytes
# wherever and whenever it is built again (scripts/reproducible.sh checks that):
#   zodi-vod-odido-VERSION.tar.gz               the source (git archive)
#   zodi-vod-odido_VERSION_amd64.deb            the Debian package (scripts/deb.sh)
#   zodi-vod-odido_VERSION_arm64.deb            the same for 64-bit ARM (scripts/arm64.sh)
#   zodi-vod-odido-VERSION-windows-x64.zip      the Windows folder (scripts/windows.sh, CPack)
#   zodi-vod-odido-VERSION-setup.exe            the Windows installer (the same)
#   zodi-vod-odido-VERSION-web.zip              the page and its compressed copies (scripts/web.sh)
#   zodi-vod-odido-VERSION-release-notes.txt    the newest entry of debian/changelog
#   SHA256SUMS                                  the hashes of all of them
# The version is the newest entry of debian/changelog's. Every build takes the last commit's
# time for the time of what it writes (SOURCE_DATE_EPOCH), and runs in UTC, a fixed locale and
# umask. Refuses a clone with changes not committed: the source archive holds the commit alone.
# Installs what the scripts it runs install; the first run builds the Windows and web libraries
# (some 40 minutes on two cores) and downloads the arm64 sysroot (under a minute), later ones
# reuse them. Prints the files and sizes last.
set -euo pipefail
shopt -s inherit_errexit
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/setup.sh"
if [ -n "$(git -C "$root" status --porcelain)" ]; then
    git -C "$root" status --short >&2
    echo "release.sh: the clone has changes that are not committed (above)." >&2
    exit 1
fi
zodi_source_date
export TZ=UTC LC_ALL=C.UTF-8
umask 022

dist=$root/dist
notes=$(mktemp)
trap 'rm -f "$notes"' EXIT
version=$(cmake -DZODI_CHANGELOG="$root/debian/changelog" -DZODI_NOTES="$notes" \
    -P "$root/cmake/release.cmake" 2>&1)
version=${version%% *}
name=zodi-vod-odido-$version
rm -rf "$dist"
mkdir -p "$dist"

echo "== Release $version of $(git -C "$root" rev-parse --short HEAD)," \
    "SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH"
git -C "$root" archive --format=tar.gz --prefix="$name/" -o "$dist/$name.tar.gz" HEAD
# mktemp made the notes readable by their owner alone.
install -m 644 "$notes" "$dist/$name-release-notes.txt"

echo "== The Debian package"
"$root/scripts/deb.sh"
cp "$root/build-deb/zodi-vod-odido_${version}_$(dpkg-architecture -q DEB_HOST_ARCH).deb" "$dist/"
echo "== The Debian package for arm64"
"$root/scripts/arm64.sh"
cp "$root/build-deb-arm64/zodi-vod-odido_${version}_arm64.deb" "$dist/"
echo "== Windows"
"$root/scripts/windows.sh"
cp "$root/build-win/$name-windows-x64.zip" "$root/build-win/$name-setup.exe" "$dist/"
echo "== The browser"
"$root/scripts/web.sh"
cp "$root/build-web/build/$name-web.zip" "$dist/"

(cd "$dist" && sha256sum -- * >SHA256SUMS)
echo "== $dist"
(cd "$dist" && for file in *; do printf '%10d  %s\n' "$(stat -c %s "$file")" "$file"; done)
