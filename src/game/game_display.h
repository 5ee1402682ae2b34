#pragma once

#include <allegro.h>

#include <cstdint>

// Everything on the game screen that is not a UFO, a burst, a bolt or the combo notice, drawn
// into backbuffer.

// The scene over the whole frame. First every frame, by run_game.
void draw_background(BITMAP *scene);
// "Score: %07i" at the left, "Countdown: %02i" at the right. Every frame, by run_game.
void draw_status_line(FONT *font_hud, int32_t score, int32_t countdown, int light_grey);
// The console, the energy bar (frame, then a fill energy + 1 pixels wide) and the pointer
// picture over the mouse position. Every frame, by run_game, before the frame is presented.
void draw_console(BITMAP *console, BITMAP *pointer, int32_t energy, int light_grey, int dark_grey);
// "Final Score" and the score, each with two black shadows, over the last frame. By end_game.
void draw_final_score(FONT *font_main, int32_t score, int light_grey);
