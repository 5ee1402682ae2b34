#pragma once

// The window's picture: backbuffer scaled to fit the window, 4:3 on black, sent where it
// changed. Within the shell.

#include "shell/draw/tiles.h"
#include "shell/platform/picture_fit.h"

#include <SDL.h>

// Takes the picture of the game's window afresh (after the window is made or changes size) and
// plans the scaling; false when the window gives none. With gpu_allowed, the GPU draws it where
// the desktop has one (or where ZODI_PRESENT=gpu asks for it). By the window.
bool open_canvas(SDL_Window *window, bool gpu_allowed);
// Lets the picture go, with the window.
void close_canvas();

// Makes the window's picture of backbuffer: the parts that changed since the last frame
// presented. Only the tiles in `candidates` may differ from that frame (null: any may). Every
// frame, by the present, ahead of its slot.
void prepare_picture(const TileMask *candidates);
// Sends what prepare_picture made to the window. Every frame, by the present, in its slot.
void send_picture();

// The window was resized, uncovered or shown again. By the input and the window.
void window_changed();
// The GPU's renderer lost what its target textures held, or with `textures_lost` every
// texture (its device was reset): the picture is made anew. By the input.
void renderer_reset(bool textures_lost);
// After such a change, puts the last frame presented back in the window at once, at its new
// size: the player never waits for the next frame to see the game again (a screen may be
// waiting for seconds). By the input, after it has taken the desktop's events.
void repaint_changed_window();

// Where the picture lies in the window now. By the input.
PictureArea picture_area();

// The window's pixels as last sent; null without a window, or where the GPU draws them. By
// tests, which read back what the present showed.
SDL_Surface *window_surface();
