#pragma once

#include "shell/globals.h"

#include <allegro.h>

#include <chrono>
#include <cstdint>

// Frames go out one tick apart, so that per-frame rules run 100 times a second.
constexpr std::chrono::milliseconds frame_period{10};

// The one way a frame reaches the display: sends backbuffer to the window in the next slot of
// a fixed schedule, one tick (10 ms) apart, sleeping until then. Every frame of every screen.
void present_frame();
// The same for a frame that the screen knows to be the one it presented last (backbuffer
// untouched since): nothing to compare or send. When nothing but input can change the next
// frame before `longest_wait` (more than one slot), it waits that long or until the desktop
// sends an event (a key, the mouse, a window change), whichever comes first.
void present_same_frame(std::chrono::milliseconds longest_wait = frame_period);
// The same, asking for the display's retrace (the intro's two phases); the window's surface
// has none to wait for, so the frame goes out as present_frame sends it.
void present_frame_on_retrace();
// The sending itself, at once: what changed of the frame, scaled to the window. By the two
// above, and by the frame benchmarks.
void show_frame();

// When the next frame goes out: one period after the last frame's slot, counted from that slot
// (not from when its present ended), so that the time a present takes does not add up. When
// that moment has passed (a frame took longer than its slot, or the process stalled) the frame
// goes at once and the schedule starts again from there: late frames are not made up by a
// burst.
std::chrono::steady_clock::time_point
next_frame_slot(std::chrono::steady_clock::time_point last_slot,
                std::chrono::steady_clock::time_point now);

// Frames are compared with what the window shows in tiles of 16x16 pixels: 40 across and 30
// down the 640x480 frame.
constexpr int tile_size = 16;
constexpr int tile_columns = (screen_width + tile_size - 1) / tile_size;
constexpr int tile_rows = (screen_height + tile_size - 1) / tile_size;
// A set of tiles: bit c of rows[r] is the tile at column c of tile row r.
struct TileMask {
    uint64_t rows[tile_rows];
};
// Adds the tiles that rectangle (x, y, width, height) touches, clipped to the frame.
void mark_tiles(TileMask &mask, int x, int y, int width, int height);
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
// By the window's present and tests.
uint64_t changed_tiles(BITMAP *frame, BITMAP *shown, int top, int rows,
                       uint64_t candidates = ~uint64_t{0});

// A frame made of one full-screen picture (the game's city) with drawings on top. Drawing it
// whole and comparing it whole with the last frame every 10 ms would cost most of a screen's
// time, though little of it moves; so the frame says where it draws, and only those places are
// restored, compared and sent:
// - draw_base_picture(base, base_changes) starts the frame. When the frame presented last also
//   started with a base, within the same LayeredFrames, only the tiles that frame drew over,
//   and the tiles in which `base` differs from the last frame's base, are copied from `base`;
//   otherwise all of `base` is. `base_changes` lists those tiles: null when `base` is the last
//   frame's base, unchanged.
// - note_drawn(x, y, width, height) comes before every drawing that may differ from frame to
//   frame (it may cover more than will be drawn, never less).
// - draw_fixed_masked(picture, x, y) draws a picture that every such frame draws at the same
//   place, with masked_blit, over the tiles that were restored or noted so far: elsewhere
//   backbuffer holds it already.
// backbuffer then holds exactly the frame that drawing it whole would give. The next present
// compares only the tiles that were restored or noted.
void draw_base_picture(BITMAP *base, const TileMask *base_changes = nullptr);
void note_drawn(int x, int y, int width, int height);
// The same for a line from (x1, y1) to (x2, y2) drawn at most `reach` pixels to either side of
// its ideal course: only the tiles along it, not its whole box.
void note_drawn_line(int x1, int y1, int x2, int y2, int reach);
void draw_fixed_masked(BITMAP *picture, int x, int y);

// A picture drawn at the same place frame after frame that changes only now and then (the status
// texts), in one of four slots: its tiles are left alone by the restore, and it is drawn again
// only where something else changed them, or whole where it was and where it is when it moved
// or `changed` says its pixels did. The pictures of the slots never share a tile, and nothing
// fixed (draw_fixed_masked) lies under them.
void draw_kept_masked(int slot, BITMAP *picture, int x, int y, bool changed);

// The pointer, drawn last over a layered frame, mostly stays put from frame to frame: then its
// tiles need not be restored, compared or drawn again, except where something else changed them.
// - place_pointer(picture, x, y), before draw_base_picture, says where this frame will draw it
//   (the screens know: the mouse moves only between frames). The restore then leaves the last
//   frame's pointer alone if it is the same picture at the same place.
// - draw_pointer(picture, x, y) draws it with masked_blit, where it was placed. Drawn without
//   being placed (or outside a LayeredFrames) it is drawn and noted as any other drawing.
void place_pointer(BITMAP *picture, int x, int y);
void draw_pointer(BITMAP *picture, int x, int y);

// A screen that draws its frames over a base holds one of these from before its first frame to
// its end; without one every base is drawn whole. Its end forgets the last base, so that a
// later screen's picture, made where a freed one was, is not taken for it.
class LayeredFrames {
  public:
    LayeredFrames();
    ~LayeredFrames();
    LayeredFrames(const LayeredFrames &) = delete;
    LayeredFrames &operator=(const LayeredFrames &) = delete;
};

// The tiles in which `picture`, drawn with masked_blit at (0, 0), lets what lies below show.
TileMask see_through_tiles(BITMAP *picture);
