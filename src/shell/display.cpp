#include "shell/display.h"

#include "shell/globals.h"

#include <allegro.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>

namespace {
using Clock = std::chrono::steady_clock;

// One tick: frames never come closer together than this, so per-frame rules run at
// 100 frames a second at most.
constexpr auto min_frame_interval = std::chrono::milliseconds(10);

Clock::time_point last_present;

// What the screen shows: a copy of the last frame presented, made by the first present. A copy
// to an X server whose depth differs from the game's converts every pixel it is sent, at
// several times the cost of drawing it, so the screen is sent only the tiles that differ from
// this record. Nothing else draws on the screen.
BITMAP *shown_frame = nullptr;

constexpr int compare_block_bytes = 32;

bool same_block(const unsigned char *a, const unsigned char *b) {
    uint64_t x[compare_block_bytes / 8];
    uint64_t y[compare_block_bytes / 8];
    std::memcpy(x, a, compare_block_bytes);
    std::memcpy(y, b, compare_block_bytes);
    return ((x[0] ^ y[0]) | (x[1] ^ y[1]) | (x[2] ^ y[2]) | (x[3] ^ y[3])) == 0;
}

bool same_bytes(const unsigned char *a, const unsigned char *b, int count) {
    int at = 0;
    for (; at + compare_block_bytes <= count; at += compare_block_bytes) {
        if (!same_block(a + at, b + at))
            return false;
    }
    return std::memcmp(a + at, b + at, count - at) == 0;
}

void wait_for_frame_slot() {
    std::this_thread::sleep_until(last_present + min_frame_interval);
}

// Copies a rectangle of the frame to the screen and to the record of it.
void send(int x, int y, int width, int height) {
    blit(backbuffer, screen, x, y, x, y, width, height);
    blit(backbuffer, shown_frame, x, y, x, y, width, height);
}
} // namespace

uint32_t changed_tiles(BITMAP *frame, BITMAP *shown, int top, int rows) {
    const int pixel_bytes = (bitmap_color_depth(frame) + 7) / 8;
    const int tiles = (frame->w + tile_width - 1) / tile_width;
    const uint32_t all_tiles = (uint32_t{1} << tiles) - 1;
    uint32_t changed = 0;
    for (int y = top; y < top + rows && changed != all_tiles; ++y) {
        const auto *now = static_cast<const unsigned char *>(frame->line[y]);
        const auto *before = static_cast<const unsigned char *>(shown->line[y]);
        for (int tile = 0; tile < tiles; ++tile) {
            const uint32_t bit = uint32_t{1} << tile;
            if (changed & bit)
                continue;
            const int x = tile * tile_width;
            const int width = frame->w - x < tile_width ? frame->w - x : tile_width;
            if (!same_bytes(now + x * pixel_bytes, before + x * pixel_bytes, width * pixel_bytes))
                changed |= bit;
        }
    }
    return changed;
}

void show_frame() {
    if (shown_frame == nullptr) {
        shown_frame = create_bitmap(screen_width, screen_height);
        send(0, 0, screen_width, screen_height);
    } else {
        for (int top = 0; top < screen_height; top += tile_height) {
            const int rows = screen_height - top < tile_height ? screen_height - top : tile_height;
            const uint32_t changed = changed_tiles(backbuffer, shown_frame, top, rows);
            // Neighbouring changed tiles go together.
            for (int tile = 0; (changed >> tile) != 0;) {
                if (!((changed >> tile) & 1)) {
                    ++tile;
                    continue;
                }
                const int first = tile;
                while ((changed >> tile) & 1)
                    ++tile;
                const int x = first * tile_width;
                const int end = tile * tile_width < screen_width ? tile * tile_width : screen_width;
                send(x, top, end - x, rows);
            }
        }
    }
    last_present = Clock::now();
}

void present_frame() {
    wait_for_frame_slot();
    show_frame();
}

void present_frame_on_retrace() {
    wait_for_frame_slot();
    vsync();
    show_frame();
}
