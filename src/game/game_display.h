#pragma once

#include "shell/draw/frame.h"

#include <allegro.h>

#include <cstdint>

// Everything on the game screen that is not a UFO, a burst, a bolt or the combo notice, drawn
// into backbuffer.

// The scene over the whole frame; and where this frame's pointer will be: at the mouse, which
// moves only between frames. First every frame, by the game's frame.
void draw_background(const FrameBase &scene, BITMAP *pointer);
// "Score: %07i" at the left, "Countdown: %02i" at the right, in font_hud and light_grey. Each
// text is kept as drawn while it stays the same: formatting and drawing it through the library
// every frame costs far more than copying its pixels, and it changes a few times a second at
// most. One for a game, by run_game.
class StatusLine {
  public:
    StatusLine(FONT *font_hud, int light_grey);
    // Every frame, by the game's frame.
    void draw(int32_t score, int32_t countdown);

  private:
    struct Text {
        char text[32] = {};
        KeptPicture picture; // the text's pixels over the mask colour
    };
    void draw_text(Text &kept, const char *text, int x, bool right_aligned);
    FONT *font_hud_;
    int light_grey_;
    Text score_;
    Text countdown_;
};
// The console, the energy bar (frame, then a fill energy + 1 pixels wide) and the pointer
// picture given to draw_background. Every frame, by the game's frame, last.
void draw_console(BITMAP *console, int32_t energy, int light_grey, int dark_grey);
// "Final Score" and the score, each with two black shadows, over the last frame. By end_game.
void draw_final_score(FONT *font_main, int32_t score, int light_grey);
