/*
 * Runs each painter once and lists the results under their archive names; the order of the pushes
 * is the order of the archive.
 */
#include "pictures.h"

std::vector<Picture> make_pictures() {
    std::vector<Picture> pictures;
    pictures.push_back({"starfield.tga", make_starfield(0), false});
    pictures.push_back({"starfield1.tga", make_starfield(1), false});
    pictures.push_back({"ufo0.tga", make_ufo(), true});
    pictures.push_back({"speaker.tga", make_speaker(), false});
    pictures.push_back({"head.tga", make_head(), false, head_x, head_row});
    // Masked because the panel leaves its even rows at zero alpha, which turn into the mask
    // colour.
    pictures.push_back({"menu.tga", make_menu(), true});
    pictures.push_back({"cursor.tga", make_cursor(), true});
    pictures.push_back({"scene.tga", make_scene(), false});
    pictures.push_back({"console.tga", make_console(), true});
    pictures.push_back({"cursor2.tga", make_crosshair(), true});
    return pictures;
}
