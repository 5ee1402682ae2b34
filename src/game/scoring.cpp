#include "game/scoring.h"

#include "shell/draw/frame.h"
#include "shell/globals.h"

#include <cstdio>

namespace {
constexpr int32_t combo_min_hits = 5;       // a combo of this many hits or more scores twice
constexpr int32_t combo_notice_ticks = 250; // 2.5 seconds on screen
constexpr int notice_x = 320;               // centre of the notice's shadow
constexpr int notice_y = 240;
constexpr int shadow_colour = 0;
constexpr int notice_text_size = 32; // any 32-bit number

// The bonus of a combo: its points once more when it has enough hits.
int32_t combo_bonus(const Combo &combo) {
    return combo.hits >= combo_min_hits ? combo.points : 0;
}

void clear_open_combo(Combo &combo) {
    combo.hits = 0;
    combo.points = 0;
}
} // namespace

int32_t settle_candidate(Combo &combo, Ufo *candidate, int32_t beam_x, int32_t now) {
    if (candidate != nullptr) {
        if (candidate->dying != 0)
            return 0;
        candidate->dying = 1;
        combo.points += candidate->points;
        combo.hits += 1;
        return candidate->points;
    }
    if (beam_x < 0)
        return 0;
    // The beam found empty sky: the open combo closes.
    const int32_t bonus = combo_bonus(combo);
    if (combo.hits >= combo_min_hits) {
        combo.shown = combo.hits;
        combo.until = now + combo_notice_ticks;
    }
    clear_open_combo(combo);
    return bonus;
}

int32_t settle_open_combo(Combo &combo) {
    const int32_t bonus = combo_bonus(combo);
    clear_open_combo(combo);
    return bonus;
}

void show_combo_notice(Combo &combo, FONT *font_hud, int light_grey, int32_t now) {
    if (combo.shown < combo_min_hits)
        return;
    char text[notice_text_size];
    std::snprintf(text, sizeof text, "%i hit Combo!", static_cast<int>(combo.shown));
    frame_text_centre(backbuffer, font_hud, notice_x, notice_y, shadow_colour, text);
    frame_text_centre(backbuffer, font_hud, notice_x - 1, notice_y - 1, light_grey, text);
    if (now > combo.until)
        combo.shown = 0;
}
