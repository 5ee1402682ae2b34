// The menu's frames are drawn over its base only where they change; they must come out exactly
// as frames drawn whole, and the window must show each of them exactly.
#include "frontend/frames.h"
#include "frontend/menu_rules.h"
#include "shell/draw/present.h"
#include "shell/globals.h"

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
};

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
    const std::vector<Step> steps = {
        {300, 200, 0, false}, {310, 205, 1, false}, // the pointer moves
        {310, 205, 9, false}, {310, 205, 1, false}, // the flicker marks a grey, drawn at once
        {320, 170, 2, false}, {320, 208, 3, false}, // captions lit in turn
        {320, 208, 9, false}, {320, 208, 1, false}, {320, 208, 9, false},
        {320, 208, 1, false}, {620, 470, 2, false}, {0, 0, 3, false}, // to the edges, nothing lit
        {330, 290, 4, false}, {330, 290, 5, true},                    // "Exit" lit, then pressed
        {330, 250, 6, true},  {330, 250, 9, true}, // pressed "Exit" stays lit off it
        {330, 250, 1, true},  {340, 250, 2, true},  {340, 250, 3, true},
    };
    std::srand(99);
    int frames_checked = 0;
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
            // The same frame drawn whole: the base of its grey and lit caption, and the pointer.
            draw_menu_base(expected, picture, font, font, menu.shown_grey, menu.shown_highlight);
            masked_blit(pointer, expected, 0, 0, menu.shown_pointer_x, menu.shown_pointer_y, 32,
                        32);
            std::string where;
            EXPECT_TRUE(shown.shows(expected, &where)) << "frame " << i << " first at " << where;
            EXPECT_TRUE(shown.shows(backbuffer)) << "frame " << i;
            ++frames_checked;
        }
        destroy_bitmap(expected);
    }
    EXPECT_EQ(frames_checked, static_cast<int>(steps.size()));
    mouse_b = 0;
    destroy_bitmap(pointer);
    destroy_bitmap(picture);
    backbuffer = nullptr;
    destroy_bitmap(frame);
}

} // namespace
