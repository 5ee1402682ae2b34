#pragma once

#include "frontend/intro_rules.h"
#include "shell/sound/sound.h"

#include <allegro.h>

#include <array>

// What one frame of the intro draws into backbuffer, apart from its sounds and its clock. By
// run_intro, and by the frame benchmarks.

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
// The intro's first phase: the starfield drawn `background_offset` rows higher, black below it.
void draw_starfield(BITMAP *starfield, int background_offset);
// The intro's first phase: the UFO triangle over the starfield, when it shows at all.
void draw_formation(BITMAP *ufo_picture, const Formation &formation);
// The intro's second phase: a flickering grey, the speaker on every other row, and the head
// over it while `head_on`.
void draw_news_frame(BITMAP *speaker_picture, BITMAP *head_picture, bool head_on);
