#include "frontend/frames.h"
#include "frontend/frontend.h"
#include "frontend/menu_rules.h"
#include "shell/display.h"
#include "shell/globals.h"
#include "shell/loaders.h"
#include "shell/sound.h"

#include <allegro.h>

#include <algorithm>
#include <array>
#include <cstdlib>

namespace {
constexpr std::array<const char *, menu_item_count> menu_items = {
    "Zodi Vod Odido",
    "Watch Intro",
    "Credits",
    "Exit",
};

// The flickering background: grey levels 32 to 37.
constexpr int background_start_level = 32;
constexpr int background_level_range = 6;
constexpr int captions_centre_x = 320;
constexpr int font_own_colours = -1; // text colour that keeps the font's colours
constexpr int left_button_bit = 1;

// Entries of "zombie.fnt".
constexpr int font_main_entry = 0;
constexpr int font_alt_entry = 1;
constexpr int zombie_font_count = 2;

// What a menu frame shows; the same state draws the same frame.
struct MenuFrame {
    int background_grey;
    int highlighted;
    int pointer_x;
    int pointer_y;
    bool operator==(const MenuFrame &other) const {
        return background_grey == other.background_grey && highlighted == other.highlighted &&
               pointer_x == other.pointer_x && pointer_y == other.pointer_y;
    }
};

int random_background_grey() {
    const int level = std::rand() % background_level_range + background_start_level;
    return makecol(level, level, level);
}

} // namespace

TileMask menu_caption_tiles(FONT *font_main, FONT *font_alt) {
    TileMask tiles{};
    for (int item = 0; item < menu_item_count; ++item) {
        for (const bool lit : {false, true}) {
            FONT *caption_font = lit ? font_main : font_alt;
            const int width = text_length(caption_font, menu_items[item]);
            mark_tiles(tiles, captions_centre_x - width / 2 - 1, caption_y(item, lit), width + 2,
                       text_height(caption_font));
        }
    }
    return tiles;
}

void draw_menu_base(BITMAP *base, BITMAP *menu_picture, FONT *font_main, FONT *font_alt,
                    int background_grey, int highlighted) {
    clear_to_color(base, background_grey);
    masked_blit(menu_picture, base, 0, 0, 0, 0, screen_width, screen_height);
    for (int item = 0; item < menu_item_count; ++item) {
        const bool lit = item == highlighted;
        textout_centre(base, lit ? font_main : font_alt, menu_items[item], captions_centre_x,
                       caption_y(item, lit), font_own_colours);
    }
}

MenuBases::MenuBases(BITMAP *menu_picture, FONT *font_main, FONT *font_alt)
    : menu_picture_(menu_picture), font_main_(font_main), font_alt_(font_alt) {
    for (Base &base : bases_)
        base.picture.reset(create_bitmap(screen_width, screen_height));
}

BITMAP *MenuBases::base_for(int background_grey, int highlighted) {
    for (int i = 0; i < 2; ++i) {
        if (bases_[i].background_grey == background_grey && bases_[i].highlighted == highlighted) {
            given_ = i;
            return bases_[i].picture.get();
        }
    }
    given_ = 1 - given_;
    Base &base = bases_[given_];
    draw_menu_base(base.picture.get(), menu_picture_, font_main_, font_alt_, background_grey,
                   highlighted);
    base.background_grey = background_grey;
    base.highlighted = highlighted;
    return base.picture.get();
}

void draw_menu_frame(BITMAP *base, const TileMask *base_changes, BITMAP *pointer_picture,
                     int pointer_x, int pointer_y) {
    place_pointer(pointer_picture, pointer_x, pointer_y);
    draw_base_picture(base, base_changes);
    draw_pointer(pointer_picture, pointer_x, pointer_y);
}

MenuChoice run_menu() {
    SampleHandle tune(load_loop_sample("menu.mp2"));
    SampleHandle selection_sound(load_sample("menusel.mp2"));

    int hovered_item = 0;
    MenuButton button;
    bool menu_running = true;
    int background_grey =
        makecol(background_start_level, background_start_level, background_start_level);
    bool new_grey_due = false;

    BitmapHandle menu_picture(load_gfx("menu.tga"));
    BitmapHandle pointer_picture(load_gfx("cursor.tga"));
    DatafileHandle fonts(load_font_file("zombie.fnt", zombie_font_count));
    FONT *font_main = static_cast<FONT *>(fonts.get()[font_main_entry].dat);
    FONT *font_alt = static_cast<FONT *>(fonts.get()[font_alt_entry].dat);

    // The key that ended the screen before is not meant for the menu.
    clear_keybuf();
    const int tune_channel = FSOUND_PlaySound(FSOUND_FREE, tune.get());
    ticks = 0;
    MenuFrame presented = {-1, -1, -1, -1};
    // Frames are the pointer over a base (the grey, the picture and the captions), drawn where
    // they change only. A new grey changes the base where the picture lets it show, a newly lit
    // caption where the captions lie.
    LayeredFrames layers;
    MenuBases bases(menu_picture.get(), font_main, font_alt);
    BITMAP *base = nullptr;
    const TileMask grey_tiles = see_through_tiles(menu_picture.get());
    const TileMask captions = menu_caption_tiles(font_main, font_alt);

    while (menu_running) {
        // The grey marked by the flicker clock last frame.
        if (new_grey_due) {
            background_grey = random_background_grey();
            new_grey_due = false;
        }
        // Captions lit by last frame's hit test; the pointer read once for drawing and testing.
        const int pointer_x = mouse_x;
        const int pointer_y = mouse_y;
        const MenuFrame frame = {background_grey,
                                 highlighted_caption(button.pressed_item, hovered_item), pointer_x,
                                 pointer_y};
        // Most frames show what the last one did: backbuffer still holds it.
        const bool same_frame = frame == presented;
        if (!same_frame) {
            const bool new_grey = frame.background_grey != presented.background_grey;
            const bool newly_lit = frame.highlighted != presented.highlighted;
            TileMask base_changes{};
            if (new_grey || newly_lit) {
                base = bases.base_for(frame.background_grey, frame.highlighted);
                for (int row = 0; row < tile_rows; ++row)
                    base_changes.rows[row] = (new_grey ? grey_tiles.rows[row] : 0) |
                                             (newly_lit ? captions.rows[row] : 0);
            }
            draw_menu_frame(base, new_grey || newly_lit ? &base_changes : nullptr,
                            pointer_picture.get(), pointer_x, pointer_y);
        }
        presented = frame;

        // Hit test; every change of the hovered caption sounds.
        const int under_pointer = caption_at(pointer_x, pointer_y);
        if (under_pointer != hovered_item)
            FSOUND_PlaySound(FSOUND_FREE, selection_sound.get());
        hovered_item = under_pointer;

        // Flicker clock.
        if (ticks > flicker_ticks) {
            ticks = 0;
            new_grey_due = true;
        }

        if (same_frame) {
            // Until the flicker clock changes the grey, only input can change the frame. A grey
            // just marked is drawn at once: this frame is the last one again.
            const int32_t ticks_to_flicker = flicker_ticks + 1 - ticks;
            present_same_frame(new_grey_due ? std::chrono::milliseconds(0)
                                            : frame_period *
                                                  std::max(1, static_cast<int>(ticks_to_flicker)));
        } else
            present_frame();

        // A waiting key ends the menu; so does a release that completes a choice.
        menu_running = !keypressed();
        if (follow_left_button(button, (mouse_b & left_button_bit) != 0, hovered_item))
            menu_running = false;
    }

    const MenuChoice result = menu_result(key[KEY_ESC] != 0, hovered_item);
    // The key that chose is not meant for the chosen screen.
    clear_keybuf();
    FSOUND_StopSound(tune_channel);
    menu_picture.reset();
    pointer_picture.reset();
    tune.reset();
    selection_sound.reset();
    fonts.reset();
    return result;
}
