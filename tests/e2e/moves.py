"""The players' moves, written once for every driver on its few primitives: move(x, y) to a
point of the game's 640x480 picture, press(button) and release(button) where the pointer is,
press_and_release(button) sent together, key_down(name) and key_up(name) by a key's X name.
Session (zodi_e2e.py: X11, Wayland, wine) and Page (web_page.py: the browser) provide them."""

import time


class PlayerMoves:
    def hold(self, seconds, button=1):
        """A button pressed where the pointer is, held, and let go."""
        self.press(button)
        # Input pacing: the button is held down this long, as a player's finger holds it.
        time.sleep(seconds)
        self.release(button)

    def tap(self, button=1):
        """A press and its release sent together, as from a tap on a touchpad."""
        self.press_and_release(button)

    def click(self, x, y, button=1, hold=0.1):
        """A player's click at a point: the pointer there, then the button held. The game sees
        the pointer at the point before it sees a press that came with the move."""
        self.move(x, y)
        self.hold(hold, button)

    def key(self, name, hold=0.12):
        """A key (its X name: "space", "Return", "Escape", "a") pressed and released, held long
        enough for the game's polled key state to see it."""
        self.key_down(name)
        # Input pacing: the key is held a moment, as a player's finger holds it.
        time.sleep(hold)
        self.key_up(name)
