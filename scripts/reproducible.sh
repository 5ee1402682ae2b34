#!/usr/bin/env bash
# Checks that the release comes out the same bytes when built again elsewhere: builds it
# (scripts/release.sh) twice from this clone's last commit, in two fresh clones at different
# paths, the second later, under another user (zodi-repro, made once) in a new, empty home, so
# with its own library caches and compiler cache (every library is built again from its
# tarball), in a folder whose path has spaces and a letter outside ASCII, and with another umask,
# locale and time zone (and its own arm64 sysroot, downloaded again); then compares the two
# dist/ folders file by file, both Debian packages among them. On a difference it
# names the file and shows diffoscope's account of it. The Debian package is also built twice by
# Debian's reprotest, under the variations it applies (build path, file order, time, kernel,
# CPUs, ASLR, locale, time zone, umask, home, environment).
#
# Needs root or sudo (the second user, the packages). Takes about an hour on two cores, most of
# it the second user's library builds; the first build reuses the caches. Ends non-zero on any
# difference. ZODI_REPRO_KEEP=1 keeps the work folder (printed) for a closer look.
set -euo pipefail
shopt -s inherit_errexit
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/setup.sh"
sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)
zodi_install_missing diffoscope-minimal reprotest faketime disorderfs fuse python3-magic \
    python3-libarchive-c binutils-mingw-w64-x86-64 unzip

user=zodi-repro
if ! id "$user" >/dev/null 2>&1; then
    "${sudo[@]}" useradd --create-home --shell /bin/bash "$user"
fi
commit=$(git -C "$root" rev-parse HEAD)
work=$(mktemp -d /tmp/zodi-repro.XXXXXX)
chmod 755 "$work"
if [ -z "${ZODI_REPRO_KEEP:-}" ]; then
    trap '"${sudo[@]}" rm -rf "$work"' EXIT
fi
started=$SECONDS

# clone_at FOLDER: a fresh clone of the last commit in FOLDER.
clone_at() {
    git clone --quiet --no-local "$root" "$1"
    git -C "$1" checkout --quiet --detach "$commit"
}

echo "== Build 1: $work/one/zodi-vod-odido, as $(id -un), umask 022, TZ=America/St_Johns"
clone_at "$work/one/zodi-vod-odido"
(umask 022 && cd "$work/one/zodi-vod-odido" && TZ=America/St_Johns LANG=C.UTF-8 scripts/release.sh)

# A player's kind of folder: spaces, and a letter outside ASCII.
other="$work/two/a longer/pâth/zodi-vod-odido-again"
echo "== Build 2: $other, as $user, umask 002, TZ=Pacific/Chatham, LANG=C"
clone_at "$other"
mkdir "$work/two/home"
"${sudo[@]}" chown -R "$user:" "$work/two"
# Built by the other user in a home made for this run; it asks for nothing that the first build
# did not install.
# shellcheck disable=SC2016 # expanded by the inner bash, from its arguments
"${sudo[@]}" runuser -u "$user" -- env -i HOME="$work/two/home" PATH="/usr/sbin:/usr/bin:/sbin:/bin" \
    TZ=Pacific/Chatham LANG=C bash -c 'umask 002 && cd "$1" && scripts/release.sh' build "$other"

echo "== Debian's reprotest on the Debian package"
reprotest_tree=$work/reprotest/zodi-vod-odido
clone_at "$reprotest_tree"
# All its variations but those of the user and the host's names, which need sudo and namespaces.
(cd "$reprotest_tree" && reprotest --min-cpus=1 --vary=-domain_host,-user_group \
    --build-command scripts/deb.sh . "build-deb/zodi-vod-odido_*_amd64.deb") || reprotest_status=$?

echo "== Comparing"
status=0
one=$work/one/zodi-vod-odido/dist
two=$other/dist
if [ "$(ls "$one")" != "$(ls "$two")" ]; then
    echo "The two releases hold other files:"
    diff <(ls "$one") <(ls "$two") || true
    status=1
fi
for file in "$one"/*; do
    name=${file##*/}
    if [ ! -e "$two/$name" ]; then
        continue
    fi
    if cmp -s "$file" "$two/$name"; then
        echo "same:    $name"
    else
        echo "DIFFERS: $name"
        diffoscope --text - "$file" "$two/$name" || true
        status=1
    fi
done
if [ "${reprotest_status:-0}" -ne 0 ]; then
    echo "reprotest found the Debian package differing (above)."
    status=1
fi
echo "== Done in $(((SECONDS - started) / 60)) min: $([ $status -eq 0 ] && echo "all the same" ||
    echo "differences")"
[ -n "${ZODI_REPRO_KEEP:-}" ] && echo "The builds are kept in $work"
exit $status
