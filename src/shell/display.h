#pragma once

#include <allegro.h>

#include <cstdint>

// The one way a frame reaches the display: copies backbuffer to the screen, keeping at least
// one tick (10 ms) between two presents by sleeping. Every frame of every screen.
void present_frame();
// The same, waiting for the vertical retrace just before the copy (the intro's two phases).
void present_frame_on_retrace();
// The copy itself, at once: of the frame's tiles, only those that changed since the last copy
// reach the screen. By the two above, and by the frame benchmarks.
void show_frame();

// The screen is compared with what it shows in tiles of this many pixels.
constexpr int tile_width = 64;
constexpr int tile_height = 16;
// The tiles of rows [top, top + rows) in which two bitmaps of one size and depth differ: bit t
// for the columns from t * tile_width on (a bitmap fewer than 32 tiles wide). By show_frame and
// tests.
uint32_t changed_tiles(BITMAP *frame, BITMAP *shown, int top, int rows);
