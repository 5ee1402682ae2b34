#include "game/game.h"

#include "game/countdown.h"
#include "game/game_end.h"
#include "shell/draw/present.h"
#include "shell/globals.h"
#include "shell/screen_log.h"

#include <allegro.h>

namespace {
constexpr int light_grey_level = 222;
constexpr int dark_grey_level = 64;
} // namespace

Game::Game(GameAssets &game_assets)
    : assets(game_assets),
      light_grey(makecol(light_grey_level, light_grey_level, light_grey_level)),
      dark_grey(makecol(dark_grey_level, dark_grey_level, dark_grey_level)),
      firing_sounds{assets.beam_loop.get(), assets.empty_loop.get()},
      status_line(assets.font_hud, light_grey), scene(assets.scene.get()) {}

void draw_game_frame(Game &game) {
    // Background.
    draw_background(game.scene, game.assets.pointer.get());
    // A new UFO when one is due.
    spawn_if_due(game.fleet, game.assets.ufo_picture.get());
    // The UFOs: drawn, moved, and tested against the beam point of the previous frame.
    Ufo *candidate = update_fleet(game.fleet, game.firing.beam_x, game.firing.beam_y);
    // Hits and combos.
    game.score += settle_candidate(game.combo, candidate, game.firing.beam_x, ticks);
    // The notice of the last combo.
    show_combo_notice(game.combo, game.assets.font_hud, game.light_grey, ticks);
    // The beam, its sounds and the energy.
    fire_control(game.firing, game.firing_sounds);
    // Score and countdown.
    const int32_t countdown = countdown_at(ticks);
    game.status_line.draw(game.score, countdown);
    // The ten-second warning, once.
    start_warning_if_due(countdown, game.warning_channel, game.assets.warning.get());
    // Console, energy bar and pointer.
    draw_console(game.assets.console.get(), game.firing.energy, game.light_grey, game.dark_grey);
}

void run_game() {
    GameAssets assets;
    // The start sound, the two loops, the warning, then the music; the fonts, then the pictures.
    load_game_sounds(assets);
    load_game_fonts(assets);
    load_game_pictures(assets);
    // The music and the start sound (its channel is not kept).
    FMUSIC_PlaySong(assets.song.get());
    FSOUND_PlaySound(FSOUND_FREE, assets.start_sound.get());
    // The game state at its start.
    Game game(assets);
    // The clock starts after the loads.
    ticks = 0;
    name_next_screen("game");

    bool game_running = true;
    while (game_running) {
        draw_game_frame(game);
        // The frame reaches the screen.
        present_frame();
        // On while no key waits and time is left.
        game_running = game_goes_on(keypressed(), ticks);
    }

    // A combo still open counts, without a notice.
    game.score += settle_open_combo(game.combo);
    // The final score, then everything is released.
    end_game(assets, game.fleet, game.score, game.firing, game.warning_channel, game.light_grey);
}
