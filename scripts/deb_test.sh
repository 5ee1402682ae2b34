#!/usr/bin/env bash
# The Debian package end to end, on this machine (it installs into the system, through sudo
# when not root): builds build-deb/zodi-vod-odido_VERSION_ARCH.deb with scripts/deb.sh, checks it
# with lintian (no error, no warning; the informational tags are listed), then installs it with
# dpkg -i, checks the installed files, plays it under Xvfb from the player's PATH up to the menu
# and Esc, and purges it, after which nothing of it may be left (tests/e2e/test_deb.py).
# The menu's screenshot is kept in build-deb/e2e-shots/deb/. Refuses to start when the package
# is installed already. Takes about 2 minutes on 2 cores, most of it the package build. Not part
# of ./test: it changes the system, and two runs at once on one machine would meet in dpkg.
set -euo pipefail
source "$(dirname "$0")/setup.sh"
zodi_install_packages --tests
sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)
if dpkg-query -W -f='${Status}' zodi-vod-odido 2>/dev/null | grep -q 'install ok installed'; then
    echo "zodi-vod-odido is installed: purge it first (dpkg --purge zodi-vod-odido)." >&2
    exit 1
fi
zodi_install_missing lintian

deb=$("$ZODI_ROOT/scripts/deb.sh" | tail -n 1)
echo "== lintian $deb"
# Root is the only user here that may install the package afterwards; lintian says so.
tags=$(lintian --display-info --pedantic "$deb" 2>&1 | grep -v '^running with root privileges')
echo "${tags:-(no tags)}"
if grep -q '^[EW]:' <<<"$tags"; then
    echo "lintian: errors or warnings" >&2
    exit 1
fi

echo "== install, play, purge"
shots=$ZODI_ROOT/build-deb/e2e-shots
cd "$ZODI_ROOT/tests/e2e"
"${sudo[@]}" env ZODI_DEB="$deb" ZODI_SHOTS_DIR="$shots" PYTHONDONTWRITEBYTECODE=1 \
    python3 -m unittest -v test_deb
menu_shots=("$shots"/deb/*-menu.png)
echo "The menu as the installed game showed it: ${menu_shots[-1]}"
