#!/usr/bin/env bash
# Builds the game and takes the README's pictures from the real game under a private Xvfb,
# driven by the end-to-end harness: docs/menu.png (the menu, the first caption highlighted)
# and docs/game.png (a game with UFOs over the city and the beam on one of them); then builds
# the browser's page (scripts/web.sh) and takes docs/INSTALL.md's: docs/web.png, the page in
# headless Chromium with the menu on its canvas, and docs/web-phone.png, a game on an emulated
# phone by finger.
set -euo pipefail
source "$(dirname "$0")/setup.sh"
zodi_install_packages --tests
zodi_build default
mkdir -p "$ZODI_ROOT/docs"

ZODI_BIN=$ZODI_BUILD/zodi ZODI_DATA_DIR=$ZODI_BUILD/data ZODI_SHOTS_DIR=$ZODI_BUILD/screenshots \
    PYTHONPATH=$ZODI_ROOT/tests/e2e PYTHONDONTWRITEBYTECODE=1 \
    python3 - "$ZODI_ROOT/docs" <<'EOF'
import glob
import os
import subprocess
import sys
import time

import navigate
import player
import screens
from zodi_e2e import Session, poll, within

docs = sys.argv[1]


def save(session, label, name):
    """Copies the latest screenshot of that label to docs/<name>, without the file's time
    stamps, so that an unchanged picture stays the same file."""
    latest = sorted(glob.glob(os.path.join(session.shots, "*-%s.png" % label)))[-1]
    subprocess.run(["convert", latest, "-strip", os.path.join(docs, name)], check=True)
    print("Written: docs/%s" % name)


with Session("readme") as session:
    navigate.to_intro(session)
    session.move(*screens.CAPTION_POINTS[0])
    navigate.leave_for_menu(session)
    session.move(*screens.CAPTION_POINTS[0])
    session.wait_for_screen("menu", lambda s: screens.highlighted_caption(s) == 0, timeout=10)
    save(session, "menu", "menu.png")

    navigate.choose_game(session)
    gamer = player.Player(session)

    def beam_on_a_ufo():
        """A burst at the biggest of several UFOs: the picture taken while the button was held,
        when the burst scored."""
        now = time.time()
        look = session.screenshot()
        blobs = gamer.ufos(look)
        gamer.previous, gamer.previous_time = blobs, now
        targets = [b for b in blobs if b[2] >= player.MIN_TARGET_CELLS]
        if len(blobs) < 3 or not targets:
            return None
        navigate.wait_for_full_energy(session, "energy")
        gamer.pointer = gamer.aim(targets, now)
        session.move(*gamer.pointer)
        session.press()
        # Input pacing: a short burst, a few frames of the beam.
        time.sleep(0.08)
        shot = session.screenshot("beam")
        session.release()
        if screens.bolt_pixels(shot, gamer.scene, player.EMITTER, gamer.pointer) <= 20:
            return None
        scored = within(
            lambda: player.score_digits(session.screenshot()) != player.score_digits(look), 0.5)
        return shot if scored else None
    poll(beam_on_a_ufo, "a picture of the beam hitting a UFO among several", 60)
    save(session, "beam", "game.png")

    navigate.leave_for_menu(session, "menu-again")
    session.key("Escape", hold=0.5)
    if session.wait_exit(timeout=10) != 0:
        sys.exit("the game did not end with status 0")
EOF

"$ZODI_ROOT/scripts/web.sh"
ZODI_WEB_BUILD=$ZODI_ROOT/build-web ZODI_SHOTS_DIR=$ZODI_ROOT/build-web/screenshots \
    PYTHONPATH=$ZODI_ROOT/tests/e2e PYTHONDONTWRITEBYTECODE=1 \
    /usr/bin/python3 - "$ZODI_ROOT/docs" <<'EOF'
import base64
import os
import subprocess
import sys

import navigate
import screens
from web_page import Page

docs = sys.argv[1]
with Page("readme", size=(1000, 720)) as page:
    navigate.to_intro(page)
    navigate.leave_for_menu(page, key="Return")
    page.move(*screens.CAPTION_POINTS[0])
    page.wait_for_screen("menu", lambda s: screens.highlighted_caption(s) == 0)
    data = page.call("Page.captureScreenshot", format="png")["data"]
    path = os.path.join(docs, "web.png")
    subprocess.run(["convert", "png:-", "-strip", path], input=base64.b64decode(data), check=True)
    print("Written: docs/web.png")

# A phone held sideways, by finger: a game with the beam where the finger holds it, the page
# as the phone shows it, brought down from its three pixels a point to one.
with Page("readme-phone") as page:
    page.emulate_phone(844, 390)
    page.open()
    left, top, width, height = page.canvas_box()
    page.touch_page("touchStart", left + width / 2, top + height / 2)
    page.touch_page("touchEnd")
    navigate.wait_for_named(page, "intro")
    since = len(page.screens_named())
    page.finger_tap(320, 240)
    navigate.wait_for_named(page, "menu", since=since)
    since = len(page.screens_named())
    page.finger_tap(*screens.CAPTION_POINTS[0])
    navigate.wait_for_named(page, "game", since=since)
    navigate.wait_for_countdown(page, 2)
    page.finger("touchStart", 420, 170)
    try:
        page.wait_for(lambda: navigate.energy(page.picture()) < 300, "the beam")
        data = page.call("Page.captureScreenshot", format="png")["data"]
    finally:
        page.finger("touchEnd")
    path = os.path.join(docs, "web-phone.png")
    subprocess.run(["convert", "png:-", "-resize", "844x390", "-strip", path],
                   input=base64.b64decode(data), check=True)
    print("Written: docs/web-phone.png")
EOF
