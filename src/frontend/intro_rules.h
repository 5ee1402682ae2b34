#pragma once

#include <cstdint>

// The intro's timing and formation rules over plain values, used by run_intro each frame.
// All times are in ticks since the intro's loads.

// First phase (starfield and formation) while ticks <= this; the second phase after it.
constexpr int32_t first_phase_last_tick = 499;
// The intro ends by time in the first second-phase frame that begins after this tick.
constexpr int32_t intro_last_tick = 1859;
// The formation is drawn in frames after this tick.
constexpr int32_t formation_start_tick = 120;
// The first sound is started (once) in the first frame after this tick.
constexpr int32_t uhuhuhu_start_tick = 140;

// The formation flies one step every 2 ticks, up to this step.
constexpr int formation_last_step = 190;
// Rows of the triangle: row n (1 to 3) holds n UFOs.
constexpr int formation_rows = 3;
// The starfield is drawn this many rows higher once the formation has appeared: the count of
// UFOs in its last row.
constexpr int formation_background_offset = formation_rows;

bool in_second_phase(int32_t ticks);
bool intro_time_up(int32_t ticks);
bool uhuhuhu_due(bool uhuhuhu_started, int32_t ticks);
bool formation_shown(int32_t ticks);

// How far the formation has flown at `ticks` (called only while formation_shown): 0 to 190.
int formation_step(int32_t ticks);

// The formation at one step, for a UFO picture of the given size.
struct Formation {
    int top;       // y of the first row
    int centre_x;  // x about which each row is centred
    int ufo_width; // drawn size of one UFO; 0 or less is not drawn
    int ufo_height;
};
Formation formation_at(int step, int picture_width, int picture_height);

// Top-left corner of UFO `column` (0 to row - 1) of row `row` (1 to 3).
struct ScreenPoint {
    int x;
    int y;
};
ScreenPoint formation_ufo_position(const Formation &formation, int row, int column);

// Whether a UFO of the formation's drawn size shows at all.
bool formation_visible(const Formation &formation);

// The starfield pictures that the first phase takes turns with.
constexpr int starfield_count = 2;
// The starfield picture (0 or 1) that the next first-phase frame draws, chosen at `ticks`:
// 16 ticks of entry 1, then 14 of entry 0, on a 30-tick cycle.
int next_starfield_index(int32_t ticks);

// The starfield offset for the frames after one that did or did not draw the formation.
int next_background_offset(int background_offset, bool formation_drawn);

// Whether the head flashes over the speaker at `ticks`: 9 ticks of every 30.
bool head_shown(int32_t ticks);
