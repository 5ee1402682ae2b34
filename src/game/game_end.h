#pragma once

#include "game/firing.h"
#include "game/fleet.h"
#include "game/game_assets.h"

#include <cstdint>

// The end of a game: the final score over the last frame, the music restarted and faded out,
// the sounds stopped, and every asset and UFO released. Once, by run_game, after its loop and
// the settling of the open combo.
void end_game(GameAssets &assets, Fleet &fleet, int32_t score, Firing &firing, int &warning_channel,
              int light_grey);
