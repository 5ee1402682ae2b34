/*
 * Derives the seconds left, the warning's start and the game's end from the caller's tick count
 * and warning channel.
 */
#include "game/countdown.h"

#include "shell/globals.h"

namespace {
constexpr int32_t warning_seconds = 11; // the warning starts at this many seconds left
} // namespace

int32_t countdown_at(int32_t now) {
    return (game_ticks - now) / ticks_per_second;
}

bool warning_due(int32_t countdown, int warning_channel) {
    // Truncation makes 11 first appear at tick 4801, with 1199 ticks left.
    return countdown <= warning_seconds && warning_channel == -1;
}

void start_warning_if_due(int32_t countdown, int &warning_channel, FSOUND_SAMPLE *warning) {
    if (warning_due(countdown, warning_channel))
        warning_channel = FSOUND_PlaySound(FSOUND_FREE, warning);
}

bool game_goes_on(bool key_waiting, int32_t now) {
    return !key_waiting && now < game_ticks;
}
