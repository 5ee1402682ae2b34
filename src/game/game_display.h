#pragma once

#include "shell/loaders.h"

#include <allegro.h>

#include <cstdint>

// Everything on the game screen that is not a UFO, a burst, a bolt or the combo notice, drawn
// into backbuffer.

// The scene over the whole frame; and where this frame's pointer will be. First every frame, by
// run_game.
void draw_background(BITMAP *scene, BITMAP *pointer);
// "Score: %07i" at the left, "Countdown: %02i" at the right, in font_hud and light_grey. Each
// text is kept as drawn while it stays the same: formatting and drawing it through the library
// every frame costs far more than copying its pixels, and it changes a few times a second at
// most. One for a game, by run_game.
class StatusLine {
  public:
    StatusLine(FONT *font_hud, int light_grey);
    // Every frame, by run_game.
    void draw(int32_t score, int32_t countdown);

  private:
    struct Text {
        char text[32];
        BitmapHandle picture; // the text's pixels over the mask colour
    };
    void draw_text(int slot, Text &kept, const char *text, int x, bool right_aligned);
    FONT *font_hud_;
    int light_grey_;
    Text score_{};
    Text countdown_{};
};
// The console, the energy bar (frame, then a fill energy + 1 pixels wide) and the pointer
// picture over the mouse position. Every frame, by run_game, before the frame is presented.
void draw_console(BITMAP *console, BITMAP *pointer, int32_t energy, int light_grey, int dark_grey);
// "Final Score" and the score, each with two black shadows, over the last frame. By end_game.
void draw_final_score(FONT *font_main, int32_t score, int light_grey);
