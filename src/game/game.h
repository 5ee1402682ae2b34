#pragma once

// A 60-second game, for MENU_PLAY; returns once the final score has been shown and
// everything the game loaded is released. Called by main.
void run_game();
