#include "game/game_display.h"

#include "shell/globals.h"

#include <cstdio>

namespace {
constexpr int shadow_colour = 0;
constexpr int status_y = 10;
constexpr int score_x = 0;
constexpr int countdown_right_x = 630;
// The energy bar: a frame 103 by 11 pixels with the fill inside its one-pixel border.
constexpr int bar_left = 269;
constexpr int bar_top = 446;
constexpr int bar_right = 371;
constexpr int bar_bottom = 456;
constexpr int pointer_hot_spot = 32; // the pointer picture's pixel (32, 32) is the position
constexpr int final_centre_x = 320;
constexpr int final_title_y = 200;
constexpr int final_score_y = 240;

constexpr int score_text_size = 16; // any 32-bit number

// A centred line with shadows one pixel below and below-right, drawn first.
void shadowed_centre(FONT *font_main, int y, int light_grey, const char *text) {
    textprintf_centre(backbuffer, font_main, final_centre_x, y + 1, shadow_colour, "%s", text);
    textprintf_centre(backbuffer, font_main, final_centre_x + 1, y + 1, shadow_colour, "%s", text);
    textprintf_centre(backbuffer, font_main, final_centre_x, y, light_grey, "%s", text);
}
} // namespace

void draw_background(BITMAP *scene) {
    blit(scene, backbuffer, 0, 0, 0, 0, screen_width, screen_height);
}

void draw_status_line(FONT *font_hud, int32_t score, int32_t countdown, int light_grey) {
    textprintf(backbuffer, font_hud, score_x, status_y, light_grey, "Score: %07i",
               static_cast<int>(score));
    textprintf_right(backbuffer, font_hud, countdown_right_x, status_y, light_grey,
                     "Countdown: %02i", static_cast<int>(countdown));
}

void draw_console(BITMAP *console, BITMAP *pointer, int32_t energy, int light_grey, int dark_grey) {
    masked_blit(console, backbuffer, 0, 0, 0, screen_height - console->h, console->w, console->h);
    rectfill(backbuffer, bar_left, bar_top, bar_right, bar_bottom, dark_grey);
    rectfill(backbuffer, bar_left + 1, bar_top + 1, bar_left + 1 + energy, bar_bottom - 1,
             light_grey);
    masked_blit(pointer, backbuffer, 0, 0, mouse_x - pointer_hot_spot, mouse_y - pointer_hot_spot,
                pointer->w, pointer->h);
}

void draw_final_score(FONT *font_main, int32_t score, int light_grey) {
    char score_text[score_text_size];
    std::snprintf(score_text, sizeof score_text, "%i", static_cast<int>(score));
    shadowed_centre(font_main, final_title_y, light_grey, "Final Score");
    shadowed_centre(font_main, final_score_y, light_grey, score_text);
}
