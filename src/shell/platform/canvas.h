#pragma once

// The window's picture: the 640x480 frame scaled to fit the window, 4:3 on black, sent where it
// changed, through the backend chosen when the window opened (canvas_backend.h). Within the
// shell.

#include "shell/picture/fit.h"
#include "shell/picture/scale.h"

#include <SDL.h>

#include <vector>

// Takes the picture of the game's window afresh (after the window is made) through the first
// backend that the window can have; false when none can make a picture. With gpu_allowed the
// GPU may draw it (the window was made for it). By the window.
bool open_canvas(SDL_Window *window, bool gpu_allowed);
// Lets the picture go, with the window.
void close_canvas();

// Makes the window's picture of `source` (the 640x480 frame) where it changed since the picture
// sent last, within `rects` (the whole picture after the window changed, or when the last could
// not be sent), calls `wait` (the frame's slot; null for none) and sends the picture to the
// window. Every frame, by the present.
void send_picture(const SourcePixels &source, const std::vector<PixelRect> &rects, void (*wait)());

// The window was resized, uncovered or shown again. By the window.
void window_changed();
// The GPU's renderer lost what its target textures held, or with `textures_lost` every
// texture (its device was reset): the picture is made anew. By the window.
void renderer_reset(bool textures_lost);
// After such a change, puts `shown` (the last frame presented) back in the window at once, at its
// new size: the player never waits for the next frame to see the game again (a screen may be
// waiting for seconds). By the present and wait_ms, after they have taken the desktop's events.
void repaint_changed_window(const SourcePixels &shown);

// Where the picture lies in the window now. By the input.
PictureArea picture_area();

// The window's pixels as last sent; null without a window, or where the GPU draws them. By
// tests, which read back what the present showed.
SDL_Surface *window_surface();
