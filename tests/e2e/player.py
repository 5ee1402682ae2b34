"""A scripted player for the game screen: finds UFOs on screenshots by their difference from
the bare scene and fires at them in short bursts, as the energy bar allows."""

import os
import time

import screens
from navigate import datafile_picture
from zodi_e2e import DATA_DIR

POINTER_REACH = 40      # the aiming reticle is 64x64 around the pointer
EMITTER = (320, 385)    # the first beam emitter
BURST_SECONDS = 0.05    # about 5 firing frames: 25 energy
RECHARGE_SECONDS = 0.3  # about 30 frames back
LOOK_TO_FIRE_SECONDS = 0.12  # from the moment of a look to the frame that tests the beam point
# Only UFOs this big (8x8 cells; a third of the full size or more) are fired at. A frame
# whose beam finds empty sky ends the combo, while a frame without the beam leaves it open, so
# waiting for a sure target costs nothing and small UFOs move out from under the point too
# often.
MIN_TARGET_CELLS = 16
# The UFO last fired at is most likely dying: it vanishes within 30 frames, and a beam frame
# that then finds empty sky ends the combo. Leave its neighbourhood alone for a while.
LAST_TARGET_REACH = 60
LAST_TARGET_SECONDS = 0.7


def bare_scene():
    return datafile_picture(os.path.join(DATA_DIR, "gfx.dat"), "scene.tga")


def combo_notice(shot):
    """The "N hit Combo!" notice, centred on the middle of the screen."""
    return screens.pale_with_shadow(shot, 200, 236, 440, 262) > 40


# The "Final Score" title over the last frame of a game (which screens.is_game tells apart).
final_score = screens.has_final_score


def score_digits(shot):
    """The status line's score digits (x 80 to 180, y 10 to 30) as a comparable pattern."""
    return bytes(1 if min(shot.pixel(x, y)) > 190 else 0 for y in range(10, 32) for x in range(80, 190))


class Player:
    """With quick_clicks, each burst is one click whose press and release are sent together:
    one firing frame, as from a tap on a touchpad."""

    def __init__(self, session, quick_clicks=False):
        self.session = session
        self.quick_clicks = quick_clicks
        self.scene = bare_scene()
        self.pointer = (320, 200)
        self.previous = []
        self.previous_time = 0.0
        self.last_target = None
        self.last_fired = 0.0
        self.bursts = 0
        self.combos_seen = 0
        self.shots = 0

    def ufos(self, shot):
        px, py = self.pointer
        cells = [c for c in screens.changed_cells(shot, self.scene)
                 if abs(c[0] + 4 - px) > POINTER_REACH or abs(c[1] + 4 - py) > POINTER_REACH]
        return [b for b in screens.blobs(cells) if b[2] >= 3]

    def aim(self, blobs, now):
        """The biggest UFO, moved on by its speed since the last look."""
        x, y, size = blobs[0]
        if self.previous:
            nearest = min(self.previous, key=lambda b: abs(b[0] - x) + abs(b[1] - y))
            dt = now - self.previous_time
            if abs(nearest[0] - x) + abs(nearest[1] - y) < 60 and 0 < dt < 1.5:
                lead = LOOK_TO_FIRE_SECONDS / dt
                x += int((x - nearest[0]) * lead)
                y += int((y - nearest[1]) * lead)
        return max(0, min(639, x)), max(screens.SKY_TOP, min(screens.SKY_BOTTOM, y))

    def just_fired_at(self, blob, now):
        if self.last_target is None or now - self.last_fired > LAST_TARGET_SECONDS:
            return False
        return (abs(blob[0] - self.last_target[0]) < LAST_TARGET_REACH and
                abs(blob[1] - self.last_target[1]) < LAST_TARGET_REACH)

    def play_for(self, seconds, label="play", fire_until=None):
        """Plays until the time is up or the game screen is gone; returns the last shot. After
        `fire_until` (a time.time()) it only looks: a button held as the game ends keeps the
        beam's sound going through the music's fade."""
        deadline = time.time() + seconds
        shot = None
        while time.time() < deadline and self.session.running():
            now = time.time()
            shot = self.session.screenshot()
            self.shots += 1
            if not screens.is_game(shot) or final_score(shot):
                break
            if combo_notice(shot):
                self.combos_seen += 1
            blobs = self.ufos(shot)
            targets = [b for b in blobs if b[2] >= MIN_TARGET_CELLS and not self.just_fired_at(b, now)]
            if targets and (fire_until is None or now < fire_until):
                self.pointer = self.aim(targets, now)
                self.last_target, self.last_fired = self.pointer, now
                self.session.move(*self.pointer)
                if self.quick_clicks:
                    self.session.tap()
                else:
                    self.session.hold(BURST_SECONDS)
                self.bursts += 1
            self.previous, self.previous_time = blobs, now
            # Input pacing: the gap between two bursts, for the energy to come back.
            time.sleep(RECHARGE_SECONDS)
        return shot
