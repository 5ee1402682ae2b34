/*
 * Ramps a song's own volume down, leaving sound effects at theirs.
 */
#include "shell/sound/music.h"

#include "shell/clock.h"

#include <allegro.h>

namespace {
constexpr int fade_start_volume = 255;
constexpr int fade_step_ms = 5;
} // namespace

void fade_out_song(FMUSIC_MODULE *song) {
    for (int volume = fade_start_volume; volume >= 1; --volume) {
        FMUSIC_SetMasterVolume(song, volume);
        wait_ms(fade_step_ms);
    }
    // The song's volume stays at 1 afterwards: set it before a replay.
    FMUSIC_StopSong(song);
}
