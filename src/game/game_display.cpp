#include "game/game_display.h"

#include "shell/draw/frame.h"
#include "shell/globals.h"

#include <cstdio>
#include <cstring>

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

void draw_background(const FrameBase &scene, BITMAP *pointer) {
    start_frame(scene, pointer, mouse_x - pointer_hot_spot, mouse_y - pointer_hot_spot);
}

StatusLine::StatusLine(FONT *font_hud, int light_grey)
    : font_hud_(font_hud), light_grey_(light_grey) {}

void StatusLine::draw(int32_t score, int32_t countdown) {
    char text[status_text_size];
    std::snprintf(text, sizeof text, "Score: %07i", static_cast<int>(score));
    draw_text(score_, text, score_x, false);
    std::snprintf(text, sizeof text, "Countdown: %02i", static_cast<int>(countdown));
    draw_text(countdown_, text, countdown_right_x, true);
}

void StatusLine::draw_text(Text &kept, const char *text, int x, bool right_aligned) {
    if (!kept.picture.picture() || std::strcmp(kept.text, text) != 0) {
        // Drawn as textprintf draws it: the glyphs' pixels in light grey, nothing else.
        BITMAP *picture = create_bitmap(text_length(font_hud_, text), text_height(font_hud_));
        clear_to_color(picture, bitmap_mask_color(picture));
        textprintf(picture, font_hud_, 0, 0, light_grey_, "%s", text);
        kept.picture.change(picture);
        std::snprintf(kept.text, sizeof kept.text, "%s", text);
    }
    const int left = right_aligned ? x - kept.picture.picture()->w : x;
    kept.picture.draw(left, status_y);
}

void draw_console(BITMAP *console, int32_t energy, int light_grey, int dark_grey) {
    // The console is the same in every frame: drawn again only where something changed.
    frame_fixed_sprite(console, 0, screen_height - console->h);
    frame_fill(backbuffer, bar_left, bar_top, bar_right, bar_bottom, dark_grey);
    frame_fill(backbuffer, bar_left + 1, bar_top + 1, bar_left + 1 + energy, bar_bottom - 1,
               light_grey);
    frame_pointer();
}

void draw_final_score(FONT *font_main, int32_t score, int light_grey) {
    char score_text[score_text_size];
    std::snprintf(score_text, sizeof score_text, "%i", static_cast<int>(score));
    shadowed_centre(font_main, final_title_y, light_grey, "Final Score");
    shadowed_centre(font_main, final_score_y, light_grey, score_text);
}
