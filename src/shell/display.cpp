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

// What the screen shows: a copy of the last frame presented, made by the first present. The
// screen is sent only the pixels that differ from it, since a copy to an X server whose depth
// differs from the game's converts every pixel it is sent, at many times the cost of drawing
// it. Nothing else draws on the screen.
BITMAP *shown_frame = nullptr;

// Rows are compared a block at a time from each end, then byte by byte inside the first block
// that differs.
constexpr int block_bytes = 32;

bool same_block(const unsigned char *a, const unsigned char *b) {
    uint64_t x[block_bytes / 8];
    uint64_t y[block_bytes / 8];
    std::memcpy(x, a, block_bytes);
    std::memcpy(y, b, block_bytes);
    return ((x[0] ^ y[0]) | (x[1] ^ y[1]) | (x[2] ^ y[2]) | (x[3] ^ y[3])) == 0;
}

void wait_for_frame_slot() {
    std::this_thread::sleep_until(last_present + min_frame_interval);
}

// Copies rows [top, bottom) from column `left` to column `right` (exclusive) to the screen and
// to the record of it.
void send_band(int top, int bottom, int left, int right) {
    blit(backbuffer, screen, left, top, left, top, right - left, bottom - top);
    blit(backbuffer, shown_frame, left, top, left, top, right - left, bottom - top);
}

} // namespace

void show_frame() {
    if (shown_frame == nullptr) {
        shown_frame = create_bitmap(screen_width, screen_height);
        send_band(0, screen_height, 0, screen_width);
    } else {
        const int pixel_bytes = (bitmap_color_depth(backbuffer) + 7) / 8;
        // Each run of changed rows goes as one band as wide as all of its changes.
        int band_top = -1;
        ColumnSpan band{};
        for (int y = 0; y <= screen_height; ++y) {
            const ColumnSpan row = y < screen_height
                                       ? changed_columns(backbuffer->line[y], shown_frame->line[y],
                                                         screen_width, pixel_bytes)
                                       : ColumnSpan{};
            if (row.first < row.last) {
                band = band_top < 0 ? row : widest(band, row);
                if (band_top < 0)
                    band_top = y;
            } else if (band_top >= 0) {
                send_band(band_top, y, band.first, band.last);
                band_top = -1;
            }
        }
    }
    last_present = Clock::now();
}

ColumnSpan changed_columns(const void *row, const void *shown_row, int width, int pixel_bytes) {
    const auto *now = static_cast<const unsigned char *>(row);
    const auto *before = static_cast<const unsigned char *>(shown_row);
    const int bytes = width * pixel_bytes;
    int first = 0;
    while (first + block_bytes <= bytes && same_block(now + first, before + first))
        first += block_bytes;
    while (first < bytes && now[first] == before[first])
        ++first;
    if (first == bytes)
        return {};
    int end = bytes;
    while (end - block_bytes >= first &&
           same_block(now + end - block_bytes, before + end - block_bytes))
        end -= block_bytes;
    while (now[end - 1] == before[end - 1])
        --end;
    return {first / pixel_bytes, (end - 1) / pixel_bytes + 1};
}

ColumnSpan widest(ColumnSpan a, ColumnSpan b) {
    return {a.first < b.first ? a.first : b.first, a.last > b.last ? a.last : b.last};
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
