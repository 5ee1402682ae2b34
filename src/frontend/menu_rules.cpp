/*
 * Turns pointer, button and clock values into the menu's highlight, choice and waiting time; the
 * only state is the caller's MenuButton, filled by a press and cleared by its release.
 */
#include "frontend/menu_rules.h"

int caption_at(int x, int y) {
    if (x < caption_zone_left || x > caption_zone_right || y < caption_zone_top ||
        y > caption_zone_bottom)
        return -1;
    // The zone keeps this within 0 to 3: y 156 gives 1 / 38 = 0, y 306 gives 151 / 38 = 3.
    return (y - caption_row_origin) / caption_spacing;
}

int highlighted_caption(int pressed_item, int hovered_item) {
    return pressed_item != -1 ? pressed_item : hovered_item;
}

int caption_y(int item, bool highlighted) {
    const int y = caption_row_origin + caption_spacing * item;
    return highlighted ? y - highlight_lift : y;
}

bool follow_left_button(MenuButton &button, bool left_down, int hovered_item) {
    if (!button.held) {
        if (left_down) {
            button.held = true;
            button.pressed_item = hovered_item;
        }
        return false;
    }
    if (left_down)
        return false;
    button.held = false;
    // Compared before the reset below, which would lose the pressed caption.
    const bool chosen = hovered_item == button.pressed_item;
    button.pressed_item = -1;
    return chosen;
}

MenuChoice menu_result(bool esc_down, int hovered_item) {
    if (esc_down)
        return MENU_EXIT;
    return static_cast<MenuChoice>(hovered_item);
}

int32_t menu_idle_ticks(bool new_grey_due, int32_t ticks) {
    if (new_grey_due)
        return 0;
    const int32_t ticks_to_flicker = flicker_ticks + 1 - ticks;
    return ticks_to_flicker > 1 ? ticks_to_flicker : 1;
}
