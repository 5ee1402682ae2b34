#pragma once

// Input that a screen did not see begin: a key or button held from the screen before.

// Keys and mouse buttons down now act no more until they are let go: key[] and mouse_b show
// them up, and a key's auto-repeats put nothing in the keyboard buffer. A new press of one acts
// as usual. By the menu when it starts, so that what the player held through the end of the
// screen before chooses nothing.
void hold_back_held_input();
