#pragma once

// Taps on a touch screen, where a player has no keys: a tap stands for the key that skips a
// screen. By the intro and the credits, beside their key; the menu and the game take a finger as
// the mouse (input.cpp), and a tap there is a click.

// Whether the last finger was lifted from the screen in this frame's events. Never a mouse's
// click.
bool screen_tapped();
