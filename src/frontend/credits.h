#pragma once

#include "frontend/credits_rules.h"

#include <allegro.h>

// What one frame of the credits draws into backbuffer, apart from its sounds and its clock. By
// run_credits, and by the frame benchmarks.

// The credits: the starfield, then the lines from `scroll_top` down to the bottom row; returns
// their layout.
CreditsLayout draw_credits_frame(BITMAP *starfield, FONT *font_main, FONT *font_alt,
                                 int scroll_top);
