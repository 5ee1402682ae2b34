#pragma once

#include "frontend/credits_rules.h"
#include "frontend/intro_rules.h"
#include "shell/display.h"
#include "shell/loaders.h"

#include <allegro.h>

// What one frame of each screen draws into backbuffer, apart from its sounds and its clock. By
// the screens, and by the frame benchmarks.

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
    BITMAP *base_for(int background_grey, int highlighted);

  private:
    struct Base {
        BitmapHandle picture;
        int background_grey = -1;
        int highlighted = -2; // nothing drawn yet
    };
    BITMAP *menu_picture_;
    FONT *font_main_;
    FONT *font_alt_;
    Base bases_[2];
    int given_ = 0;
};
// The tiles that the menu's captions may cover, lit or not.
TileMask menu_caption_tiles(FONT *font_main, FONT *font_alt);
// The menu: its base and the pointer with its hot spot at its top-left pixel. `base_changes`:
// the tiles in which the base changed since the last frame, or null (see draw_base_picture).
void draw_menu_frame(BITMAP *base, const TileMask *base_changes, BITMAP *pointer_picture,
                     int pointer_x, int pointer_y);
// The credits: the starfield, then the lines from `scroll_top` down to the bottom row; returns
// their layout.
CreditsFrame draw_credits_frame(BITMAP *starfield, FONT *font_main, FONT *font_alt, int scroll_top);
// The intro's first phase: the starfield drawn `background_offset` rows higher, black below it.
void draw_starfield(BITMAP *starfield, int background_offset);
// The intro's first phase: the UFO triangle over the starfield, when it shows at all.
void draw_formation(BITMAP *ufo_picture, const Formation &formation);
// The intro's second phase: a flickering grey, the speaker on every other row, and the head
// over it while `head_on`.
void draw_news_frame(BITMAP *speaker_picture, BITMAP *head_picture, bool head_on);
