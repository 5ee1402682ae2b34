#pragma once

#include "shell/globals.h"

#include <allegro.h>

#include <cstdint>

// The frame in tiles of 16x16 pixels, 40 across and 30 down: what a frame drew, restored and may
// have changed is kept as a set of tiles, and the window is sent only the tiles that differ
// from what it shows. Within the shell.

constexpr int tile_size = 16;
constexpr int tile_columns = (screen_width + tile_size - 1) / tile_size;
constexpr int tile_rows = (screen_height + tile_size - 1) / tile_size;

// A set of tiles: bit c of rows[r] is the tile at column c of tile row r.
struct TileMask {
    uint64_t rows[tile_rows];

    void add(const TileMask &other) {
        for (int row = 0; row < tile_rows; ++row)
            rows[row] |= other.rows[row];
    }
    void remove(const TileMask &other) {
        for (int row = 0; row < tile_rows; ++row)
            rows[row] &= ~other.rows[row];
    }
    void keep_only(const TileMask &other) {
        for (int row = 0; row < tile_rows; ++row)
            rows[row] &= other.rows[row];
    }
    bool empty() const {
        for (uint64_t row : rows) {
            if (row != 0)
                return false;
        }
        return true;
    }
};

// Every tile of the frame.
TileMask all_tiles();
// Adds the tiles that rectangle (x, y, width, height) touches, clipped to the frame.
void mark_tiles(TileMask &mask, int x, int y, int width, int height);
// Adds the tiles that a polygon (x0, y0, x1, y1, ...) may touch, a pixel to spare around it: in
// each row of tiles, from the leftmost to the rightmost point of its edges within that row,
// which holds any polygon's inside as well. A line is a polygon of two points: only the tiles
// along it, not its whole box.
void mark_polygon_tiles(TileMask &mask, int vertex_count, const int *points);

// Calls draw(x, y, width, height) for each run of neighbouring tiles in a tile row of `mask`,
// clipped to the frame.
template <typename Draw> void for_each_tile_run(const TileMask &mask, Draw draw) {
    for (int row = 0; row < tile_rows; ++row) {
        const int y = row * tile_size;
        const int height = (y + tile_size < screen_height ? y + tile_size : screen_height) - y;
        for (uint64_t left = mask.rows[row]; left != 0;) {
            const int first = __builtin_ctzll(left);
            const int end = first + __builtin_ctzll(~(left >> first)); // 40 tiles: never all set
            left &= ~uint64_t{0} << end;
            const int x = first * tile_size;
            draw(x, y, (end * tile_size < screen_width ? end * tile_size : screen_width) - x,
                 height);
        }
    }
}

// The tiles of rows [top, top + rows) in which two bitmaps of one size and depth differ, among
// `candidates`: bit t for the columns from t * tile_size on (a bitmap at most 64 tiles wide).
uint64_t changed_tiles(BITMAP *frame, BITMAP *shown, int top, int rows,
                       uint64_t candidates = ~uint64_t{0});
// The same over two whole frames, among `candidates`.
TileMask changed_tiles(BITMAP *frame, BITMAP *shown, const TileMask &candidates);
