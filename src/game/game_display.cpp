#include "game/game_display.h"

#include "shell/display.h"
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

constexpr int score_text_size = 16;  // any 32-bit number
constexpr int status_text_size = 32; // either text of the status line, any 32-bit number

// A centred line with shadows one pixel below and below-right, drawn first.
void shadowed_centre(FONT *font_main, int y, int light_grey, const char *text) {
    textprintf_centre(backbuffer, font_main, final_centre_x, y + 1, shadow_colour, "%s", text);
    textprintf_centre(backbuffer, font_main, final_centre_x + 1, y + 1, shadow_colour, "%s", text);
    textprintf_centre(backbuffer, font_main, final_centre_x, y, light_grey, "%s", text);
}
} // namespace

void draw_background(BITMAP *scene) {
    // The whole scene the first time; after that only where the last frame drew over it.
    draw_base_picture(scene);
}

void draw_status_line(FONT *font_hud, int32_t score, int32_t countdown, int light_grey) {
    textprintf(backbuffer, font_hud, score_x, status_y, light_grey, "Score: %07i",
               static_cast<int>(score));
    textprintf_right(backbuffer, font_hud, countdown_right_x, status_y, light_grey,
                     "Countdown: %02i", static_cast<int>(countdown));
    // For the present: the two texts' own width, not the whole line.
    char text[status_text_size];
    std::snprintf(text, sizeof text, "Score: %07i", static_cast<int>(score));
    note_drawn(score_x, status_y, text_length(font_hud, text), text_height(font_hud));
    std::snprintf(text, sizeof text, "Countdown: %02i", static_cast<int>(countdown));
    const int countdown_width = text_length(font_hud, text);
    note_drawn(countdown_right_x - countdown_width, status_y, countdown_width,
               text_height(font_hud));
}

void draw_console(BITMAP *console, BITMAP *pointer, int32_t energy, int light_grey, int dark_grey) {
    // The console is the same in every frame: drawn again only where something changed.
    draw_fixed_masked(console, 0, screen_height - console->h);
    rectfill(backbuffer, bar_left, bar_top, bar_right, bar_bottom, dark_grey);
    rectfill(backbuffer, bar_left + 1, bar_top + 1, bar_left + 1 + energy, bar_bottom - 1,
             light_grey);
    note_drawn(bar_left, bar_top, bar_right - bar_left + 1, bar_bottom - bar_top + 1);
    const int pointer_x = mouse_x - pointer_hot_spot;
    const int pointer_y = mouse_y - pointer_hot_spot;
    masked_blit(pointer, backbuffer, 0, 0, pointer_x, pointer_y, pointer->w, pointer->h);
    note_drawn(pointer_x, pointer_y, pointer->w, pointer->h);
}

void draw_final_score(FONT *font_main, int32_t score, int light_grey) {
    char score_text[score_text_size];
    std::snprintf(score_text, sizeof score_text, "%i", static_cast<int>(score));
    shadowed_centre(font_main, final_title_y, light_grey, "Final Score");
    shadowed_centre(font_main, final_score_y, light_grey, score_text);
}
