/*
 * Fills a GameAssets with the sounds, fonts and pictures of a game, and empties it again at the
 * end. The handles own what they hold and release it on reset, while the two FONT pointers only
 * borrow from their font files and are valid just as long as those stay loaded.
 */
#include "game/game_assets.h"

namespace {
constexpr int fonts_used_per_file = 1; // entry 0 of each font file

// The datafile keeps ownership of the font, so the result must not be destroyed on its own.
FONT *first_font(const DatafileHandle &file) {
    return static_cast<FONT *>(file.get()[0].dat);
}
} // namespace

void load_game_sounds(GameAssets &assets) {
    assets.start_sound.reset(load_sample("60s.mp2"));
    assets.beam_loop.reset(load_loop_sample("bzzt.mp2"));
    assets.empty_loop.reset(load_loop_sample("noenergy.mp2"));
    assets.warning.reset(load_sample("10secs.mp2"));
    assets.song.reset(load_song("qm_enemy.it"));
}

void load_game_fonts(GameAssets &assets) {
    assets.hud_font_file.reset(load_font_file("ocr.fnt", fonts_used_per_file));
    // Read only after the reset above, since the pointer leads into the file just loaded.
    assets.font_hud = first_font(assets.hud_font_file);
    assets.main_font_file.reset(load_font_file("zombie.fnt", fonts_used_per_file));
    assets.font_main = first_font(assets.main_font_file);
}

void load_game_pictures(GameAssets &assets) {
    assets.scene.reset(load_gfx("scene.tga"));
    assets.console.reset(load_gfx("console.tga"));
    assets.pointer.reset(load_gfx("cursor2.tga"));
    assets.ufo_picture.reset(load_gfx("ufo0.tga"));
}

void release_game_assets(GameAssets &assets) {
    assets.start_sound.reset();
    assets.beam_loop.reset();
    assets.empty_loop.reset();
    assets.warning.reset();
    // The fonts go with their files.
    assets.font_hud = nullptr;
    assets.font_main = nullptr;
    assets.hud_font_file.reset();
    assets.main_font_file.reset();
    assets.ufo_picture.reset();
    assets.scene.reset();
    assets.console.reset();
    assets.pointer.reset();
}
