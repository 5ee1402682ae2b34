/*
 * Checks how a frame reaches the screen by way of the columns that changed. The first tests feed
 * plain byte rows and spans to changed_columns and widest, with no bitmap involved. The last one
 * puts a memory bitmap in place of the global screen, draws a series of frames into backbuffer and
 * compares the two after each present. Its steps build on one another, since each frame is drawn
 * over the one before.
 */
#include "shell/display.h"
#include "shell/globals.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

struct SpanCase {
    const char *what;
    int width;
    int pixel_bytes;
    std::vector<int> changed_bytes; // byte offsets that differ
    // Half-open and in pixels: first is the leftmost differing pixel, last is one past the
    // rightmost. Bytes 3 and 10 at 2 bytes a pixel lie in pixels 1 and 5, giving {1, 6}; equal
    // rows give {0, 0}.
    ColumnSpan expected;
};

TEST(Display, ChangedColumnsCoverEveryDifferingPixel) {
    const SpanCase cases[] = {
        {"same rows", 8, 2, {}, {0, 0}},
        {"first pixel", 8, 2, {0}, {0, 1}},
        {"high byte of the last pixel", 8, 2, {15}, {7, 8}},
        {"two changes far apart", 8, 2, {3, 10}, {1, 6}},
        {"32-bit pixels", 8, 4, {5, 9}, {1, 3}},
        {"every byte", 8, 2, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, {0, 8}},
        {"a row that is no whole number of words, changed at its end", 7, 2, {13}, {6, 7}},
        {"24-bit pixels, one change inside a word", 11, 3, {17}, {5, 6}},
        {"a wide row changed in two middle pixels", 640, 2, {700, 901}, {350, 451}},
        {"a wide row the same", 640, 2, {}, {0, 0}},
    };
    for (const SpanCase &c : cases) {
        std::vector<unsigned char> shown(c.width * c.pixel_bytes, 0x5A);
        std::vector<unsigned char> row = shown;
        for (int at : c.changed_bytes)
            row[at] ^= 0x01;
        const ColumnSpan span = changed_columns(row.data(), shown.data(), c.width, c.pixel_bytes);
        EXPECT_EQ(span.first, c.expected.first) << c.what;
        EXPECT_EQ(span.last, c.expected.last) << c.what;
    }
}

// Each edge comes from a different span, so returning either input unchanged would fail.
TEST(Display, WidestSpanReachesBothOuterEdges) {
    const ColumnSpan span = widest({10, 20}, {3, 12});
    EXPECT_EQ(span.first, 3);
    EXPECT_EQ(span.last, 20);
}

bool screen_shows_backbuffer() {
    for (int y = 0; y < screen_height; ++y) {
        if (std::memcmp(screen->line[y], backbuffer->line[y], screen_width * 2) != 0)
            return false;
    }
    return true;
}

// The screen is a memory bitmap here; after every present it holds exactly the frame, whatever
// changed, and rows that did not change are not sent again.
TEST(Display, EveryPresentLeavesTheWholeFrameOnTheScreen) {
    BITMAP *memory_screen = create_bitmap(screen_width, screen_height);
    // A colour the first frame does not use, so any pixel that present leaves out shows up as a
    // difference.
    clear_to_color(memory_screen, makecol(255, 0, 255));
    BITMAP *const real_screen = screen;
    screen = memory_screen;
    backbuffer = create_bitmap(screen_width, screen_height);

    clear_to_color(backbuffer, makecol(20, 40, 60));
    circlefill(backbuffer, 320, 240, 100, makecol(200, 200, 10));
    present_frame();
    EXPECT_TRUE(screen_shows_backbuffer()) << "first frame";

    // The changes sit at opposite ends of neighbouring rows: if both rows go out as one band, its
    // columns must run from 0 to 639.
    putpixel(backbuffer, screen_width - 1, 17, makecol(255, 255, 255));
    putpixel(backbuffer, 0, 18, makecol(255, 255, 255));
    present_frame();
    EXPECT_TRUE(screen_shows_backbuffer()) << "two corners of a band";

    rectfill(backbuffer, 100, 300, 140, 479, makecol(1, 2, 3));
    rectfill(backbuffer, 500, 0, 530, 10, makecol(9, 8, 7));
    present_frame();
    EXPECT_TRUE(screen_shows_backbuffer()) << "two separate bands, one on the last row";

    circlefill(backbuffer, 320, 240, 100, makecol(200, 200, 10));
    rectfill(backbuffer, 100, 300, 140, 479, makecol(20, 40, 60));
    present_frame();
    EXPECT_TRUE(screen_shows_backbuffer()) << "back to an earlier picture";

    // A mark on the screen where the frame does not change stays: that row is not sent.
    putpixel(screen, 5, 450, makecol(255, 0, 0));
    // The line stays within rows 10 to 200, well clear of the mark in row 450.
    line(backbuffer, 0, 10, 639, 200, makecol(0, 255, 0));
    present_frame();
    EXPECT_EQ(getpixel(screen, 5, 450), makecol(255, 0, 0));
    // The mark is taken off by hand, because the present left it there and the full comparison
    // would trip over it.
    putpixel(screen, 5, 450, getpixel(backbuffer, 5, 450));
    EXPECT_TRUE(screen_shows_backbuffer()) << "a diagonal line";

    clear_to_color(backbuffer, makecol(250, 250, 250));
    present_frame();
    EXPECT_TRUE(screen_shows_backbuffer()) << "a whole new frame";

    screen = real_screen;
    destroy_bitmap(backbuffer);
    backbuffer = nullptr;
    destroy_bitmap(memory_screen);
}

} // namespace
