#pragma once

#include "shell/sound/sound.h"

#include <cstdint>

// The game's clock: 60 seconds of ticks, a warning near the end.

// Ticks in a game: the loop goes on while ticks is at most one less.
constexpr int32_t game_ticks = 6000;

// Whole seconds left at `now`, truncated toward zero: 60 only at 0, -1 from 6100 on.
int32_t countdown_at(int32_t now);
// Whether the ten-second warning must be started: 11 seconds or less and not yet playing.
bool warning_due(int32_t countdown, int warning_channel);
// Plays the warning once per game; a start that gets no channel is tried again next frame.
// Every frame, by run_game.
void start_warning_if_due(int32_t countdown, int &warning_channel, FSOUND_SAMPLE *warning);
// Whether another frame follows: no key waiting and time left.
bool game_goes_on(bool key_waiting, int32_t now);
