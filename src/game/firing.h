#pragma once

#include "shell/sound/sound.h"

#include <cstdint>

// The beam: three bolts to the pointer while a mouse button is held and energy lasts.

constexpr int32_t full_energy = 100;

// Decided afresh every frame.
enum class FireState : int {
    idle = 0,   // no button held
    firing = 1, // a button held, energy above 5
    empty = 2,  // a button held, energy 5 or less: the no-energy loop plays
};

// The beam's part of the game state, a local of run_game.
struct Firing {
    int32_t beam_x = -1; // the beam point stored by the last firing frame; -1 after an idle one
    int32_t beam_y = -1;
    int32_t energy = full_energy; // 1 to 100 once play has begun; also the bar's length
    int beam_channel = -1;        // the beam loop's channel; -1 when it does not play
    int empty_channel = -1;       // the no-energy loop's channel; -1 when it does not play
};

// The loops that the beam plays, owned by run_game.
struct FiringSounds {
    FSOUND_SAMPLE *beam_loop;
    FSOUND_SAMPLE *empty_loop;
};

// The state of a frame from the mouse buttons (any button fires) and the energy.
FireState fire_state(int mouse_buttons, int32_t energy);
// Energy after a frame: -5 when firing, +1 up to 100 when idle, unchanged when empty.
int32_t energy_after(FireState state, int32_t energy);
// Starts and stops the beam and no-energy loops for the state; a start that gets no channel is
// tried again next frame.
void update_fire_sounds(FireState state, Firing &firing, const FiringSounds &sounds);
// One frame of fire control: reads the mouse, plays the loops, draws the bolts into backbuffer,
// spends or regains energy and stores the beam point. Every frame, by run_game.
void fire_control(Firing &firing, const FiringSounds &sounds);
