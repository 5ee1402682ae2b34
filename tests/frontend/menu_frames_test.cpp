// The menu's frames are drawn over its base only where they change; they must come out exactly
// as frames drawn whole.
#include "frontend/frames.h"
#include "shell/display.h"
#include "shell/globals.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct MenuState {
    int grey;
    int highlighted;
    int pointer_x;
    int pointer_y;
};

std::string pixels_of_backbuffer() {
    std::string pixels;
    for (int y = 0; y < screen_height; ++y)
        pixels.append(reinterpret_cast<const char *>(backbuffer->line[y]), screen_width * 2);
    return pixels;
}

// Each state's frame, drawn whole every time or over the base where it changed, as the menu
// draws them.
std::vector<std::string> draw_menu(const std::vector<MenuState> &states, BITMAP *picture,
                                   BITMAP *pointer, bool layered) {
    BITMAP *whole_base = create_bitmap(screen_width, screen_height);
    MenuBases bases(picture, font, font);
    BITMAP *base = nullptr;
    const TileMask grey_tiles = see_through_tiles(picture);
    const TileMask caption_tiles = menu_caption_tiles(font, font);
    std::vector<std::string> frames;
    MenuState last = {-1, -2, 0, 0};
    for (const MenuState &state : states) {
        const bool new_grey = state.grey != last.grey;
        const bool newly_lit = state.highlighted != last.highlighted;
        TileMask changes{};
        for (int row = 0; row < tile_rows; ++row)
            changes.rows[row] =
                (new_grey ? grey_tiles.rows[row] : 0) | (newly_lit ? caption_tiles.rows[row] : 0);
        if (!layered) {
            draw_menu_base(whole_base, picture, font, font, state.grey, state.highlighted);
            base = whole_base;
        } else if (new_grey || newly_lit) {
            base = bases.base_for(state.grey, state.highlighted);
        }
        draw_menu_frame(base, new_grey || newly_lit ? &changes : nullptr, pointer, state.pointer_x,
                        state.pointer_y);
        frames.push_back(pixels_of_backbuffer());
        show_frame(); // no window here: only the frame's bookkeeping
        last = state;
    }
    destroy_bitmap(whole_base);
    return frames;
}

TEST(MenuFrames, DrawnWhereTheyChangeEqualDrawnWhole) {
    BITMAP *frame = create_bitmap(screen_width, screen_height);
    backbuffer = frame;
    // A picture with see-through holes and a pointer with a see-through middle.
    BITMAP *picture = create_bitmap(screen_width, screen_height);
    clear_to_color(picture, makecol(10, 60, 10));
    for (int i = 0; i < 12; ++i)
        circlefill(picture, 40 + i * 53, 60 + (i * 97) % 380, 20 + i * 3,
                   bitmap_mask_color(picture));
    BITMAP *pointer = create_bitmap(32, 32);
    clear_to_color(pointer, makecol(250, 250, 250));
    rectfill(pointer, 8, 8, 23, 23, bitmap_mask_color(pointer));
    const int dark = makecol(32, 32, 32);
    const int light = makecol(37, 37, 37);
    const std::vector<MenuState> states = {
        {dark, -1, 300, 200},
        {dark, -1, 310, 205},  // the pointer moves
        {light, -1, 310, 205}, // the grey changes alone
        {light, 0, 320, 170},
        {light, 1, 320, 208}, // captions lit in turn
        {dark, 1, 620, 470},  // the grey and the pointer, at an edge
        {dark, -1, 0, 0},
        {light, 3, 330, 290},
        {light, 3, 330, 290},
        // The flicker between two kept bases, and a lit caption that makes a new one.
        {dark, 3, 330, 290},
        {light, 3, 330, 290},
        {dark, 3, 340, 290},
        {dark, 2, 340, 250},
        {light, 2, 340, 250},
        {light, 3, 340, 290},
    };
    const std::vector<std::string> whole = draw_menu(states, picture, pointer, false);
    std::vector<std::string> layered;
    {
        LayeredFrames layers;
        layered = draw_menu(states, picture, pointer, true);
    }
    for (size_t i = 0; i < states.size(); ++i)
        EXPECT_TRUE(whole[i] == layered[i]) << "frame " << i;
    destroy_bitmap(pointer);
    destroy_bitmap(picture);
    backbuffer = nullptr;
    destroy_bitmap(frame);
}

} // namespace
