#pragma once

#include "frontend/menu_rules.h"
#include "shell/draw/frame.h"
#include "shell/sound/sound.h"

#include <allegro.h>

// What one frame of the menu draws into backbuffer, apart from its sounds and its clock. By
// run_menu, and by the frame benchmarks.

// The menu's base, into `base`: the background grey, the menu picture and the four captions
// (`highlighted` lit, -1: none).
void draw_menu_base(BITMAP *base, BITMAP *menu_picture, FONT *font_main, FONT *font_alt,
                    int background_grey, int highlighted);
// The menu's bases, each drawn once for the grey and lit caption it shows, two kept: the flicker
// swaps between two greys (its six levels make two colours at 16 bits per pixel), so a new grey
// is only a change of base.
class MenuBases {
  public:
    MenuBases(BITMAP *menu_picture, FONT *font_main, FONT *font_alt);
    // The base with this grey and this caption lit: a kept one, or drawn into the one not
    // given last.
    const FrameBase &base_for(int background_grey, int highlighted);

  private:
    struct Base {
        FrameBase frame_base;
        int background_grey = -1;
        int highlighted = -2; // nothing drawn yet
    };
    BITMAP *menu_picture_;
    FONT *font_main_;
    FONT *font_alt_;
    Base bases_[2];
    int given_ = 0;
};

// The menu while it is shown: what its frames read and change. Made by run_menu after its
// loads; tests and benchmarks make one over pictures of their own.
struct MenuScreen {
    MenuScreen(BITMAP *menu_picture, BITMAP *pointer_picture, FONT *font_main, FONT *font_alt,
               FSOUND_SAMPLE *selection_sound);

    BITMAP *pointer_picture;
    FSOUND_SAMPLE *selection_sound;
    MenuBases bases;
    int hovered_item = 0;
    MenuButton button;
    int background_grey;
    bool new_grey_due = false;
    // What the frame presented last showed: the same state draws the same frame.
    int shown_grey = -1;
    int shown_highlight = -2;
    int shown_pointer_x = -1;
    int shown_pointer_y = -1;
};
// One frame of the menu, presented: the grey due, the frame where it changed, the hit test and
// its sound, the flicker clock, the present (or a wait for input while nothing else can change
// it), and the keys and button. False once the frame ends the menu.
bool run_menu_frame(MenuScreen &menu);
