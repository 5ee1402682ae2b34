#pragma once

#include "shell/globals.h"
#include "shell/picture/scale.h"

#include <allegro.h>

#include <cstdint>

// What the frames drew and what the window shows, recorded in tiles of 16x16 pixels: what a frame
// restores from its base, and which tiles the present must compare and send. Within draw/.

constexpr int tile_size = 16;
constexpr int tile_columns = screen_width / tile_size;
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
        uint64_t any = 0;
        for (uint64_t row : rows)
            any |= row;
        return any == 0;
    }
};

TileMask all_tiles();
// Adds the tiles that a rectangle touches, clipped to the frame.
void mark_tiles(TileMask &mask, int x, int y, int width, int height);

// Calls draw(x, y, width, height) for each run of neighbouring tiles in a row, clipped.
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

// The tiles among `candidates` where two 640x480 frames of one depth differ.
TileMask changed_tiles(BITMAP *frame, BITMAP *shown, const TileMask &candidates);

// A pointer picture at a place; a null picture for none.
struct PointerPlace {
    BITMAP *picture = nullptr;
    int x = 0;
    int y = 0;
    bool operator==(const PointerPlace &other) const {
        return picture == other.picture && x == other.x && y == other.y;
    }
};

// Starts a frame over a base, restoring what the last drew over it; remembers the pointer.
void begin_layered_frame(BITMAP *base, uint64_t base_serial, const PointerPlace &pointer);
// Whether a frame over a base is being drawn (false once presented).
bool drawing_layered_frame();
// The base of a serial is gone or drawn anew: no later frame may take the last one's pixels.
void forget_base(uint64_t base_serial);

// Notes tiles about to be drawn over (restoring the kept pictures' tiles among them first).
void note_drawn(const TileMask &tiles);
// A picture the last frame drew at this place, drawn again only where this frame has changed.
void draw_over_damage(BITMAP *picture, int x, int y);
// Whether the last frame drew the same fixed picture here; records that this one does.
bool fixed_as_before(BITMAP *picture, int x, int y);
// The pointer that begin_layered_frame was given.
void draw_placed_pointer();

// Kept pictures, by slot: a free slot (or -1 when all are taken), given back at the end.
int take_kept_slot();
void give_back_kept_slot(int slot);
void draw_kept(int slot, BITMAP *picture, int x, int y, bool changed);

// Ends the frame and takes into the window's record its tiles that differ from what the window
// shows, among those it may have changed (any, when drawn whole). By the present.
const TileMask &compare_with_window(BITMAP *frame);
// Ends a frame that will not be shown (the player asked to close); the window's record stays.
void pass_over_frame();
// What the window shows: the last frame presented, 640x480 at 16 bits.
SourcePixels shown_frame_pixels();
