// The menu's frames are drawn over its base only where they change; they must come out exactly
// as frames drawn whole, and the window must show each of them exactly.
#include "frontend/menu.h"
#include "frontend/menu_rules.h"
#include "shell/draw/present.h"
#include "shell/globals.h"

#include "fake_sound.h"
#include "shown_window.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Step {
    int pointer_x;
    int pointer_y;
    int ticks; // the flicker clock as the frame finds it
    bool left_down;
    int grey_level; // the background the frame shows
    int lit;        // the caption drawn lit, -1: none
};

// A menu frame drawn whole by the library: the grey, the picture, the four captions centred on
// x 320 at y 155 + 38 per caption (the lit one 2 pixels higher), and the pointer.
void draw_whole_menu_frame(BITMAP *frame, BITMAP *picture, BITMAP *pointer, const Step &step) {
    static const char *const captions[] = {"Zodi Vod Odido", "Watch Intro", "Credits", "Exit"};
    clear_to_color(frame, makecol(step.grey_level, step.grey_level, step.grey_level));
    masked_blit(picture, frame, 0, 0, 0, 0, screen_width, screen_height);
    for (int item = 0; item < 4; ++item) {
        const int y = 155 + 38 * item - (item == step.lit ? 2 : 0);
        textout_centre(frame, font, captions[item], 320, y, -1);
    }
    masked_blit(pointer, frame, 0, 0, step.pointer_x, step.pointer_y, pointer->w, pointer->h);
}

TEST(MenuFrames, DrawnWhereTheyChangeEqualDrawnWholeAndReachTheWindow) {
    BITMAP *frame = create_bitmap(screen_width, screen_height);
    backbuffer = frame;
    ShownWindow shown;
    // A picture with see-through holes and a pointer with a see-through middle.
    BITMAP *picture = create_bitmap(screen_width, screen_height);
    clear_to_color(picture, makecol(10, 60, 10));
    for (int i = 0; i < 12; ++i)
        circlefill(picture, 40 + i * 53, 60 + (i * 97) % 380, 20 + i * 3,
                   bitmap_mask_color(picture));
    BITMAP *pointer = create_bitmap(32, 32);
    clear_to_color(pointer, makecol(250, 250, 250));
    rectfill(pointer, 8, 8, 23, 23, bitmap_mask_color(pointer));
    // The lit caption is the one the frame before found under the pointer (the first frame:
    // caption 0), or the pressed one while the press is held. The grey starts at level 32; a
    // clock past 8 marks a new one for the next frame: from seed 99 the C library draws
    // 988039572, 1878189524, 2021321749, 1433394613, levels 32 + each % 6: 32, 34, 33, 33.
    const std::vector<Step> steps = {
        {300, 200, 0, false, 32, 0},  {310, 205, 1, false, 32, 1}, // the pointer moves
        {310, 205, 9, false, 32, 1},  {310, 205, 1, false, 32, 1}, // a new grey, the same level
        {320, 170, 2, false, 32, 1},  {320, 208, 3, false, 32, 0}, // captions lit in turn
        {320, 208, 9, false, 32, 1},  {320, 208, 1, false, 34, 1}, {320, 208, 9, false, 34, 1},
        {320, 208, 1, false, 33, 1},  {620, 470, 2, false, 33, 1}, // to the edges,
        {0, 0, 3, false, 33, -1},                                  // nothing lit
        {330, 290, 4, false, 33, -1}, {330, 290, 5, true, 33, 3},  // "Exit" lit, then pressed
        {330, 250, 6, true, 33, 3},   {330, 250, 9, true, 33, 3},  // pressed "Exit" stays lit
        {330, 250, 1, true, 33, 3},   {340, 250, 2, true, 33, 3},  {340, 250, 3, true, 33, 3},
    };
    std::srand(99);
    fake_sound::reset();
    int presents = 0;
    watch_presents([&presents] { ++presents; });
    {
        MenuScreen menu(picture, pointer, font, font, nullptr);
        BITMAP *expected = create_bitmap(screen_width, screen_height);
        for (size_t i = 0; i < steps.size(); ++i) {
            const Step &step = steps[i];
            mouse_x = step.pointer_x;
            mouse_y = step.pointer_y;
            mouse_b = step.left_down ? 1 : 0;
            ticks = step.ticks;
            run_menu_frame(menu);
            draw_whole_menu_frame(expected, picture, pointer, step);
            std::string where;
            EXPECT_TRUE(shown.shows(expected, &where)) << "frame " << i << " first at " << where;
            EXPECT_TRUE(shown.shows(backbuffer)) << "frame " << i;
            EXPECT_EQ(presents, static_cast<int>(i) + 1) << "one present a frame";
        }
        destroy_bitmap(expected);
    }
    watch_presents(nullptr);
    // The hovered caption changed in frames 0, 4, 5, 10, 12 and 14: one sound each.
    EXPECT_EQ(fake_sound::calls_of(fake_sound::Op::play_sound).size(), 6u);
    mouse_b = 0;
    destroy_bitmap(pointer);
    destroy_bitmap(picture);
    backbuffer = nullptr;
    destroy_bitmap(frame);
}

} // namespace
