#pragma once

// The window's picture: the 640x480 frame scaled to fit the window, 4:3 on black, sent where it
// changed, through the backend chosen when the window opened (canvas_backend.h). Within the
// shell.

#include "shell/platform/picture_fit.h"

#include <allegro.h>

#include <SDL.h>

// Takes the picture of the game's window afresh (after the window is made) through the first
// backend that the window can have; false when none can make a picture. With gpu_allowed the
// GPU may draw it (the window was made for it). By the window.
bool open_canvas(SDL_Window *window, bool gpu_allowed);
// Lets the picture go, with the window.
void close_canvas();

// The frame the window shows: the last one presented, 640x480 at 16 bits. The present compares
// the next frame with it.
BITMAP *presented_frame();
// Makes the window's picture of `frame`, which differs from presented_frame only within `rects`
// (picture pixels), and makes presented_frame the same. Every frame, by the present, ahead of
// its slot.
void prepare_picture(BITMAP *frame, const SDL_Rect *rects, int count);
// Sends what prepare_picture made to the window. Every frame, by the present, in its slot.
void send_picture();

// The window was resized, uncovered or shown again. By the window.
void window_changed();
// The GPU's renderer lost what its target textures held, or with `textures_lost` every
// texture (its device was reset): the picture is made anew. By the window.
void renderer_reset(bool textures_lost);
// After such a change, puts the last frame presented back in the window at once, at its new
// size: the player never waits for the next frame to see the game again (a screen may be
// waiting for seconds). By the present and wait_ms, after they have taken the desktop's events.
void repaint_changed_window();

// Where the picture lies in the window now. By the input.
PictureArea picture_area();

// The window's pixels as last sent; null without a window, or where the GPU draws them. By
// tests, which read back what the present showed.
SDL_Surface *window_surface();
