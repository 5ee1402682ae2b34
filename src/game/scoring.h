#pragma once

#include "game/fleet.h"

#include <allegro.h>

#include <cstdint>

// Hits and combos: five or more hits in a row score their points a second time.

// The open combo and the notice of the last closed one, a local of run_game.
struct Combo {
    int32_t hits = 0;   // hits in the open combo
    int32_t points = 0; // points of the open combo
    int32_t shown = 0;  // hit count of the combo whose notice is on screen; 0 when none
    int32_t until = 0;  // last value of ticks at which the notice is still due
};

// Settles the fleet pass's candidate under the stored beam point (beam_x < 0: no beam): a live
// UFO starts dying and scores; empty sky under the beam closes the combo; a dying UFO or no
// beam leaves it open. Returns the points to add to the score. Every frame, by run_game.
int32_t settle_candidate(Combo &combo, Ufo *candidate, int32_t beam_x, int32_t now);
// Settles the combo still open when the game ends, without a notice; returns its bonus. Once,
// by run_game.
int32_t settle_open_combo(Combo &combo);
// Draws "N hit Combo!" while a notice is due, then lets it expire once its time has passed.
// Every frame, by run_game.
void show_combo_notice(Combo &combo, FONT *font_hud, int light_grey, int32_t now);
