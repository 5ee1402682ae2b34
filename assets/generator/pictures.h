#pragma once

// Every picture of "gfx.dat", painted from scratch.

#include "image.h"

#include <string>
#include <vector>

struct Picture {
    std::string name; // the object name in gfx.dat, e.g. "ufo0.tga"
    Image image;
    bool masked; // transparent pixels become the mask colour
    // Where the picture's top-left pixel lies in the picture it was cut from, so a cut-out
    // is dithered exactly like its source.
    int origin_x = 0, origin_y = 0;
};

// The space pictures: both starfields, the saucer and the game's city scene.
Image make_starfield(int twinkle);
Image make_ufo();
Image make_scene();
// The console at the bottom of the game screen, with its beam emitters and energy slot.
Image make_console();
// The news studio (rows halved: it is shown on every other line) and the talking head: the
// same studio with the mouth open, cut out at (head_x, head_row).
constexpr int head_x = 435, head_row = 60;
Image make_speaker();
Image make_head();
// The title picture and both pointers.
Image make_menu();
Image make_cursor();
Image make_crosshair();

// All of them, in the order of gfx.dat.
std::vector<Picture> make_pictures();
