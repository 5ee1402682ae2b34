#pragma once

#include "frontend/frontend.h"

#include <cstdint>

// The menu's rules over plain values, used by run_menu each frame.

// The four captions, in the order of their MenuChoice.
constexpr int menu_item_count = 4;

// The caption zone, every bound inclusive, in screen pixels.
constexpr int caption_zone_left = 131;
constexpr int caption_zone_right = 599;
constexpr int caption_zone_top = 156;
constexpr int caption_zone_bottom = 306;
// Caption i sits at y = caption_row_origin + caption_spacing * i; its rows for the hit test
// follow from the same numbers.
constexpr int caption_row_origin = 155;
constexpr int caption_spacing = 38;
// The highlighted caption is drawn this many pixels higher than its place.
constexpr int highlight_lift = 2;

// The caption under the pointer at (x, y), 0 to 3, or -1 outside the caption zone.
int caption_at(int x, int y);

// The caption drawn highlighted: the pressed one while a press that began on a caption is
// held, else the hovered one (-1: none).
int highlighted_caption(int pressed_item, int hovered_item);

// The y at which caption `item` is drawn.
int caption_y(int item, bool highlighted);

// The left button as the menu follows it from frame to frame.
struct MenuButton {
    bool held = false;
    int pressed_item = -1; // hovered_item when the button went down; -1 for none
};

// One frame of the left button, after the hit test has updated `hovered_item`. True when a
// release ends the menu: the release is on the caption (or outside the zone, for a press
// that began outside it) on which the press began.
bool follow_left_button(MenuButton &button, bool left_down, int hovered_item);

// What run_menu returns when its loop has ended.
MenuChoice menu_result(bool esc_down, int hovered_item);

// The background grey is chosen anew once the clock has passed this many ticks (about 90 ms).
constexpr int32_t flicker_ticks = 8;

// When a menu frame shows what the last one did, only input can change the next before the
// flicker clock passes flicker_ticks: the ticks the menu may wait for input until then (at
// least one), or 0 when a new grey is already due and is drawn at once.
int32_t menu_idle_ticks(bool new_grey_due, int32_t ticks);
