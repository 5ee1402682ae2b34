/*
 * Checks the menu's rules without a window or a mouse: which caption lies under a point, where a
 * caption is drawn, how a press and release choose one, and what the menu then returns. The button
 * cases feed one MenuButton frame after frame, since its held flag and pressed item carry over
 * between calls.
 */
#include "frontend/menu_rules.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct HitCase {
    int x;
    int y;
    int caption;
};

// The caption is (y - 155) / 38, with row 155 itself left out. The first caption therefore has 37
// rows, 156 to 192, and the others 38. Outside the zone the answer is -1.
TEST(MenuCaptionZone, EdgeRowsAndColumns) {
    const HitCase cases[] = {
        // columns, on the row of the first caption
        {130, 170, -1},
        {131, 170, 0},
        {599, 170, 0},
        {600, 170, -1},
        // rows, in the middle column
        {320, 155, -1},
        {320, 156, 0},
        {320, 192, 0},
        {320, 193, 1},
        {320, 230, 1},
        {320, 231, 2},
        {320, 268, 2},
        {320, 269, 3},
        {320, 306, 3},
        {320, 307, -1},
        // corners
        {131, 156, 0},
        {599, 306, 3},
        {130, 156, -1},
        {600, 306, -1},
        {131, 155, -1},
        {599, 307, -1},
    };
    for (const HitCase &c : cases)
        EXPECT_EQ(caption_at(c.x, c.y), c.caption) << "at (" << c.x << ", " << c.y << ")";
}

TEST(MenuCaptions, HighlightStandsTwoPixelsHigher) {
    EXPECT_EQ(caption_y(0, false), 155);
    EXPECT_EQ(caption_y(0, true), 153);
    EXPECT_EQ(caption_y(3, false), 269);
    EXPECT_EQ(caption_y(3, true), 267);
}

// One frame as the button machine sees it, and what must follow from it.
struct ButtonFrame {
    bool down;
    int hovered;
    bool ends;       // the release ends the menu in this frame
    int highlighted; // the caption that the next frame draws lit
};

struct ButtonCase {
    const char *name;
    std::vector<ButtonFrame> frames;
};

// A release ends the menu only when the pointer is on the item that was pressed. Outside the zone
// counts as item -1, so pressing and releasing there matches too and ends it with nothing chosen.
TEST(MenuButton, PressAndReleaseTable) {
    const ButtonCase cases[] = {
        {"press and release on one caption",
         {{false, 2, false, 2}, {true, 2, false, 2}, {true, 2, false, 2}, {false, 2, true, 2}}},
        {"press on one caption, release on another; the pressed one stays lit until then",
         {{true, 2, false, 2},
          {true, 3, false, 2},
          {true, -1, false, 2},
          {true, 3, false, 2},
          {false, 3, false, 3},
          // the next press starts afresh
          {true, 3, false, 3},
          {false, 3, true, 3}}},
        {"press outside the zone, release on a caption: the highlight follows the pointer",
         {{true, -1, false, -1}, {true, 1, false, 1}, {true, 0, false, 0}, {false, 0, false, 0}}},
        {"press and release outside the zone",
         {{true, -1, false, -1}, {true, -1, false, -1}, {false, -1, true, -1}}},
        {"press on a caption, leave the zone, come back and release",
         {{true, 0, false, 0}, {true, -1, false, 0}, {false, 0, true, 0}}},
        {"press on a caption, release outside the zone",
         {{true, 1, false, 1}, {false, -1, false, -1}}},
    };
    for (const ButtonCase &c : cases) {
        // Each case starts with a new button, so no press leaks in from the case before.
        MenuButton button;
        for (size_t i = 0; i < c.frames.size(); ++i) {
            const ButtonFrame &f = c.frames[i];
            // Must run before the highlight is asked for: it updates pressed_item, which keeps its
            // caption lit during a press and gives way to the hovered one after the release.
            EXPECT_EQ(follow_left_button(button, f.down, f.hovered), f.ends)
                << c.name << ", frame " << i;
            EXPECT_EQ(highlighted_caption(button.pressed_item, f.hovered), f.highlighted)
                << c.name << ", frame " << i;
            EXPECT_EQ(button.held, f.down) << c.name << ", frame " << i;
        }
    }
}

TEST(MenuResult, EscOverridesTheHoveredCaption) {
    EXPECT_EQ(menu_result(false, 1), MENU_INTRO);
    EXPECT_EQ(menu_result(false, 0), MENU_PLAY);
    // The result of a click outside the zone: the menu ends, but no caption was picked.
    EXPECT_EQ(menu_result(false, -1), MENU_NONE);
    EXPECT_EQ(menu_result(true, -1), MENU_EXIT);
    EXPECT_EQ(menu_result(true, 0), MENU_EXIT);
}

} // namespace
