#pragma once

#include "frontend/credits_rules.h"
#include "frontend/intro_rules.h"
#include "frontend/menu_rules.h"
#include "shell/data/loaders.h"
#include "shell/draw/frame.h"
#include "shell/sound/sound.h"

#include <allegro.h>

#include <array>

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

// The intro while it is shown: what its frames read and change. Made by run_intro after its
// loads; tests and benchmarks make one over pictures of their own (null samples play nothing).
struct IntroScreen {
    IntroScreen(BITMAP *starfield, BITMAP *starfield1, BITMAP *ufo_picture, BITMAP *speaker_picture,
                BITMAP *head_picture, FSOUND_SAMPLE *uhuhuhu_sample, FSOUND_SAMPLE *news_sample);

    std::array<BITMAP *, starfield_count> starfields; // as next_starfield_index numbers them
    BITMAP *ufo_picture;
    BITMAP *speaker_picture;
    BITMAP *head_picture;
    FSOUND_SAMPLE *uhuhuhu_sample;
    FSOUND_SAMPLE *news_sample;
    int uhuhuhu_channel = -1; // -1: not started, or it got no channel
    int news_channel = -1;    // -1 until the news sound gets a channel
    bool uhuhuhu_started = false;
    bool news_named = false;   // the second phase's first frame named the screen
    int starfield_index = 0;   // the starfield the next first-phase frame draws
    int background_offset = 0; // rows the starfield is drawn higher
};
// One frame of the intro up to its present: its random draws, clock reads and sounds, drawn
// into backbuffer. False, with nothing drawn, when the frame ends the intro instead: a waiting
// key (which stays in the buffer; both sounds are stopped) or the time up. By run_intro_frame
// and the frame benchmarks.
bool draw_intro_frame(IntroScreen &intro);
// One frame of the intro, presented. False once the frame ends the intro, then not presented.
// Every frame, by run_intro.
bool run_intro_frame(IntroScreen &intro);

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
