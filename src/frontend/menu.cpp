#include "frontend/menu.h"
#include "frontend/frontend.h"
#include "frontend/menu_rules.h"
#include "shell/data/loaders.h"
#include "shell/draw/frame.h"
#include "shell/draw/present.h"
#include "shell/globals.h"
#include "shell/platform/held_input.h"
#include "shell/screen_log.h"
#include "shell/sound/sound.h"

#include <allegro.h>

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

int random_background_grey() {
    const int level = std::rand() % background_level_range + background_start_level;
    return makecol(level, level, level);
}

} // namespace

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
    : menu_picture_(menu_picture), font_main_(font_main), font_alt_(font_alt) {}

const FrameBase &MenuBases::base_for(int background_grey, int highlighted) {
    for (int i = 0; i < 2; ++i) {
        if (bases_[i].background_grey == background_grey && bases_[i].highlighted == highlighted) {
            given_ = i;
            return bases_[i].frame_base;
        }
    }
    given_ = 1 - given_;
    Base &base = bases_[given_];
    draw_menu_base(base.frame_base.redraw(), menu_picture_, font_main_, font_alt_, background_grey,
                   highlighted);
    base.background_grey = background_grey;
    base.highlighted = highlighted;
    return base.frame_base;
}

MenuScreen::MenuScreen(BITMAP *menu_picture, BITMAP *pointer, FONT *font_main, FONT *font_alt,
                       FSOUND_SAMPLE *selection)
    : pointer_picture(pointer), selection_sound(selection),
      bases(menu_picture, font_main, font_alt),
      background_grey(
          makecol(background_start_level, background_start_level, background_start_level)) {}

bool run_menu_frame(MenuScreen &menu) {
    // The grey marked by the flicker clock last frame.
    if (menu.new_grey_due) {
        menu.background_grey = random_background_grey();
        menu.new_grey_due = false;
    }
    // Captions lit by last frame's hit test; the pointer read once for drawing and testing.
    const int pointer_x = mouse_x;
    const int pointer_y = mouse_y;
    const int highlighted = highlighted_caption(menu.button.pressed_item, menu.hovered_item);
    // Most frames show what the last one did: backbuffer still holds it.
    const bool same_frame = menu.background_grey == menu.shown_grey &&
                            highlighted == menu.shown_highlight &&
                            pointer_x == menu.shown_pointer_x && pointer_y == menu.shown_pointer_y;
    if (!same_frame) {
        // The pointer over a base of the grey, the picture and the captions.
        start_frame(menu.bases.base_for(menu.background_grey, highlighted), menu.pointer_picture,
                    pointer_x, pointer_y);
        frame_pointer();
        menu.shown_grey = menu.background_grey;
        menu.shown_highlight = highlighted;
        menu.shown_pointer_x = pointer_x;
        menu.shown_pointer_y = pointer_y;
    }

    // Hit test; every change of the hovered caption sounds.
    const int under_pointer = caption_at(pointer_x, pointer_y);
    if (under_pointer != menu.hovered_item)
        FSOUND_PlaySound(FSOUND_FREE, menu.selection_sound);
    menu.hovered_item = under_pointer;

    // Flicker clock.
    if (ticks > flicker_ticks) {
        ticks = 0;
        menu.new_grey_due = true;
    }

    if (same_frame)
        present_same_frame(frame_period * menu_idle_ticks(menu.new_grey_due, ticks));
    else
        present_frame();

    // A waiting key ends the menu; so does a release that completes a choice.
    bool menu_running = !keypressed();
    if (follow_left_button(menu.button, (mouse_b & left_button_bit) != 0, menu.hovered_item))
        menu_running = false;
    return menu_running;
}

MenuChoice run_menu() {
    SampleHandle tune(load_loop_sample("menu.mp2"));
    SampleHandle selection_sound(load_sample("menusel.mp2"));
    BitmapHandle menu_picture(load_gfx("menu.tga"));
    BitmapHandle pointer_picture(load_gfx("cursor.tga"));
    DatafileHandle fonts(load_font_file("zombie.fnt", zombie_font_count));
    FONT *font_main = static_cast<FONT *>(fonts.get()[font_main_entry].dat);
    FONT *font_alt = static_cast<FONT *>(fonts.get()[font_alt_entry].dat);

    // The key that ended the screen before is not meant for the menu, nor is a key or button
    // still held from it.
    clear_keybuf();
    hold_back_held_input();
    const int tune_channel = FSOUND_PlaySound(FSOUND_FREE, tune.get());
    ticks = 0;
    name_next_screen("menu");
    int hovered_item = 0;
    {
        MenuScreen menu(menu_picture.get(), pointer_picture.get(), font_main, font_alt,
                        selection_sound.get());
        while (run_menu_frame(menu)) {
        }
        hovered_item = menu.hovered_item;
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
