#pragma once

#include "shell/data/loaders.h"

#include <allegro.h>

// Everything a game loads, held by run_game from its start to the end of the game.
struct GameAssets {
    SampleHandle start_sound;      // "60s.mp2", once as the game starts
    SampleHandle beam_loop;        // "bzzt.mp2", while the beam fires
    SampleHandle empty_loop;       // "noenergy.mp2", while a button is held without energy
    SampleHandle warning;          // "10secs.mp2", once near the end
    SongHandle song;               // "qm_enemy.it", the game music
    DatafileHandle hud_font_file;  // "ocr.fnt"
    DatafileHandle main_font_file; // "zombie.fnt"
    FONT *font_hud = nullptr;      // score, countdown, combo notice
    FONT *font_main = nullptr;     // the final score
    BitmapHandle scene;            // background, its top-left 640x480 copied every frame
    BitmapHandle console;          // at the bottom of the screen
    BitmapHandle pointer;          // its pixel (32, 32) marks the pointer position
    BitmapHandle ufo_picture;      // every UFO is a scaled copy of it
};

// The four samples, then the music. First, by run_game.
void load_game_sounds(GameAssets &assets);
// "ocr.fnt", then "zombie.fnt". By run_game, after the sounds.
void load_game_fonts(GameAssets &assets);
// The scene, console, pointer and UFO pictures. By run_game, after the fonts.
void load_game_pictures(GameAssets &assets);
// Frees the samples, unloads the font files and destroys the pictures, in the order of the end
// of a game; the music is released before, by its fade. By end_game.
void release_game_assets(GameAssets &assets);
