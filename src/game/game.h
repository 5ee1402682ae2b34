#pragma once

#include "game/firing.h"
#include "game/fleet.h"
#include "game/game_assets.h"
#include "game/game_display.h"
#include "game/scoring.h"
#include "shell/draw/frame.h"

#include <cstdint>

// A 60-second game, for MENU_PLAY; returns once the final score has been shown and
// everything the game loaded is released. Called by main.
void run_game();

// A game in play: what its frames read and change, from the end of its loads to its end. Made
// by run_game; tests and benchmarks make one over pictures of their own.
struct Game {
    explicit Game(GameAssets &game_assets);

    GameAssets &assets;
    Fleet fleet;
    Firing firing;
    Combo combo;
    int32_t score = 0;
    int warning_channel = -1; // -1 until the warning has been started
    int light_grey;           // text and the energy fill
    int dark_grey;            // the energy bar's frame
    FiringSounds firing_sounds;
    StatusLine status_line;
    FrameBase scene; // every frame is drawn over the city
};

// One frame of the game, drawn into backbuffer with its sounds, up to its present: the scene,
// a new UFO when due, the fleet, hits and combos, the notice, the beam and energy, the status
// line, the warning, the console and pointer.
void draw_game_frame(Game &game);
