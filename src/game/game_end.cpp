#include "game/game_end.h"

#include "game/game_display.h"
#include "shell/draw/present.h"
#include "shell/clock.h"
#include "shell/screen_log.h"
#include "shell/sound/music.h"

#include <allegro.h>

namespace {
constexpr int score_wait_ms = 1000; // the final score alone, before the music comes back
constexpr int full_music_volume = 255;
constexpr int after_fade_wait_ms = 500;

void stop_channel(int &channel) {
    if (channel != -1)
        FSOUND_StopSound(channel);
    channel = -1;
}
} // namespace

void end_game(GameAssets &assets, Fleet &fleet, int32_t score, Firing &firing, int &warning_channel,
              int light_grey) {
    // The final score, over the last frame.
    draw_final_score(assets.font_main, score, light_grey);
    name_next_screen("final-score");
    present_frame();
    wait_ms(score_wait_ms);
    // The music from its start, faded out.
    FMUSIC_SetMasterVolume(assets.song.get(), full_music_volume);
    FMUSIC_PlaySong(assets.song.get());
    fade_out_song(assets.song.get());
    FMUSIC_FreeSong(assets.song.release());
    wait_ms(after_fade_wait_ms);
    // The warning, and the loops of a button still held.
    stop_channel(warning_channel);
    stop_channel(firing.beam_channel);
    stop_channel(firing.empty_channel);
    // Samples, fonts, pictures, then the UFOs.
    release_game_assets(assets);
    release_fleet(fleet);
}
