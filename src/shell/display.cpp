#include "shell/display.h"

#include "shell/desktop.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>

namespace {
using Clock = std::chrono::steady_clock;

// The slot of the last frame presented.
Clock::time_point frame_slot;

void wait_for_frame_slot() {
    frame_slot = next_frame_slot(frame_slot, Clock::now());
    std::this_thread::sleep_until(frame_slot);
}
} // namespace

std::chrono::steady_clock::time_point
next_frame_slot(std::chrono::steady_clock::time_point last_slot,
                std::chrono::steady_clock::time_point now) {
    const auto slot = last_slot + frame_period;
    return slot < now ? now : slot;
}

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
            if (std::memcmp(now + x * pixel_bytes, before + x * pixel_bytes, width * pixel_bytes))
                changed |= bit;
        }
    }
    return changed;
}

void show_frame() {
    show_picture(false);
}

void present_frame() {
    wait_for_frame_slot();
    show_picture(false);
}

void present_same_frame(std::chrono::milliseconds longest_wait) {
    // A close request by a signal wakes nothing: it is seen after this long at most.
    constexpr std::chrono::milliseconds longest_event_wait{50};
    wait_for_frame_slot();
    show_same_picture(std::min(longest_wait - frame_period, longest_event_wait));
}

void present_frame_on_retrace() {
    wait_for_frame_slot();
    show_picture(true);
}
