#include "frontend/intro_rules.h"

namespace {
constexpr int32_t ticks_per_step = 2;

// Start of the flight: the first row just below the screen, far to the left.
constexpr double formation_start_line = 480.0;
constexpr double formation_rise = 1.2; // pixels up per step
constexpr int formation_start_x = -300;
constexpr int formation_drift = 4; // pixels right per step
// Pixels of shrink per step; single-precision on purpose, the floats nearest to 256/190 and
// 109/190, which makes the last steps come out as they always have.
constexpr float width_shrink = 1.3473685f;
constexpr float height_shrink = 0.5736842f;
// Gap between two UFOs of a row.
constexpr int ufo_gap = 10;

// The starfield cycle: entry 1 for remainders 0 to 15, entry 0 for 16 to 29.
constexpr int32_t starfield_cycle = 30;
constexpr int32_t starfield1_last_remainder = 15;
// The head cycle: shown for remainders 21 to 29.
constexpr int32_t head_cycle = 30;
constexpr int32_t head_hidden_last_remainder = 20;
} // namespace

bool in_second_phase(int32_t ticks) {
    return ticks > first_phase_last_tick;
}

bool intro_time_up(int32_t ticks) {
    return ticks > intro_last_tick;
}

bool uhuhuhu_due(bool uhuhuhu_started, int32_t ticks) {
    return !uhuhuhu_started && ticks > uhuhuhu_start_tick;
}

bool formation_shown(int32_t ticks) {
    return ticks > formation_start_tick;
}

int formation_step(int32_t ticks) {
    const int step = (ticks - formation_start_tick) / ticks_per_step;
    return step > formation_last_step ? formation_last_step : step;
}

Formation formation_at(int step, int picture_width, int picture_height) {
    Formation formation;
    formation.top = static_cast<int>(formation_start_line - formation_rise * step);
    formation.centre_x = formation_drift * step + formation_start_x;
    formation.ufo_width =
        static_cast<int>(picture_width - static_cast<double>(width_shrink) * step);
    formation.ufo_height =
        static_cast<int>(picture_height - static_cast<double>(height_shrink) * step);
    return formation;
}

ScreenPoint formation_ufo_position(const Formation &formation, int row, int column) {
    const int pitch = formation.ufo_width + ufo_gap;
    return {formation.centre_x + pitch * column - (pitch * row) / 2,
            formation.top + (row - 1) * formation.ufo_height};
}

bool formation_visible(const Formation &formation) {
    return formation.ufo_width > 0 && formation.ufo_height > 0;
}

int next_starfield_index(int32_t ticks) {
    return ticks % starfield_cycle <= starfield1_last_remainder ? 1 : 0;
}

int next_background_offset(int background_offset, bool formation_drawn) {
    return formation_drawn ? formation_background_offset : background_offset;
}

bool head_shown(int32_t ticks) {
    return ticks % head_cycle > head_hidden_last_remainder;
}
