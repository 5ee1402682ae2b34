#include "game/game.h"

#include "game/countdown.h"
#include "game/firing.h"
#include "game/fleet.h"
#include "game/game_assets.h"
#include "game/game_display.h"
#include "game/game_end.h"
#include "game/scoring.h"
#include "shell/display.h"
#include "shell/globals.h"

#include <allegro.h>

namespace {
constexpr int light_grey_level = 222; // text and the energy fill
constexpr int dark_grey_level = 64;   // the energy bar's frame
} // namespace

void run_game() {
    GameAssets assets;
    // The start sound, the two loops, the warning, then the music.
    load_game_sounds(assets);
    // The game state at its start.
    Fleet fleet;
    Firing firing;
    Combo combo;
    int32_t score = 0;
    int warning_channel = -1; // -1 until the warning has been started
    const int light_grey = makecol(light_grey_level, light_grey_level, light_grey_level);
    const int dark_grey = makecol(dark_grey_level, dark_grey_level, dark_grey_level);
    // The fonts, then the pictures.
    load_game_fonts(assets);
    load_game_pictures(assets);
    // The music and the start sound (its channel is not kept).
    bool game_running = true;
    FMUSIC_PlaySong(assets.song.get());
    FSOUND_PlaySound(FSOUND_FREE, assets.start_sound.get());
    const FiringSounds firing_sounds{assets.beam_loop.get(), assets.empty_loop.get()};
    StatusLine status_line(assets.font_hud, light_grey);
    // Frames are drawn over the scene where they change only, from here to the end.
    LayeredFrames layers;
    // The clock starts after the loads.
    ticks = 0;

    while (game_running) {
        // Background.
        draw_background(assets.scene.get(), assets.pointer.get());
        // A new UFO when one is due.
        spawn_if_due(fleet, assets.ufo_picture.get());
        // The UFOs: drawn, moved, and tested against the beam point of the previous frame.
        Ufo *candidate = update_fleet(fleet, firing.beam_x, firing.beam_y);
        // Hits and combos.
        score += settle_candidate(combo, candidate, firing.beam_x, ticks);
        // The notice of the last combo.
        show_combo_notice(combo, assets.font_hud, light_grey, ticks);
        // The beam, its sounds and the energy.
        fire_control(firing, firing_sounds);
        // Score and countdown.
        const int32_t countdown = countdown_at(ticks);
        status_line.draw(score, countdown);
        // The ten-second warning, once.
        start_warning_if_due(countdown, warning_channel, assets.warning.get());
        // Console, energy bar and pointer.
        draw_console(assets.console.get(), assets.pointer.get(), firing.energy, light_grey,
                     dark_grey);
        // The frame reaches the screen.
        present_frame();
        // On while no key waits and time is left.
        game_running = game_goes_on(keypressed(), ticks);
    }

    // A combo still open counts, without a notice.
    score += settle_open_combo(combo);
    // The final score, then everything is released.
    end_game(assets, fleet, score, firing, warning_channel, light_grey);
}
