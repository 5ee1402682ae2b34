#pragma once

// The window's picture drawn by the GPU through SDL's accelerated renderer: the 640x480 picture
// in a texture, updated where it changed, scaled up by a whole number with nearest filtering
// into a second texture and from there to the window with linear filtering: sharp pixels,
// smooth edges, and no scaling on the CPU. Within the canvas.

#include "shell/platform/picture_fit.h"

#include <SDL.h>

#include <vector>

// How the window's picture is made, from the environment: ZODI_PRESENT=gpu or cpu forces one
// (tests do); otherwise the GPU where the desktop has one (automatic: tried, and left when it
// turns out to draw in software), the CPU where it plainly has none.
enum class PresentChoice { automatic, gpu, cpu };
PresentChoice present_choice();

// Per platform:
// The window flags a renderer needs, given to the window when it is made so that SDL need not
// make it again for the renderer. By the window.
Uint32 gpu_window_flags();
// Whether the machine may have a GPU to draw with: false when it plainly has none.
bool desktop_may_have_gpu();

// Opens the renderer and its textures on the window; false where there is no GPU to draw with
// (no accelerated renderer, or one that draws in software such as Mesa's llvmpipe) unless the
// GPU is forced, or when it cannot be opened. By the canvas.
bool open_gpu_canvas(SDL_Window *window, bool forced);
void close_gpu_canvas();

// Plans the picture for the window's present size, making the textures it lacks; false when
// they cannot be made.
bool plan_gpu_canvas(PictureArea *area);

// The renderer lost its textures (a Direct3D device reset, a driver restart): they are made
// anew by the next plan, which the whole picture must then follow.
void forget_gpu_textures();

// Puts these rectangles of a 640x480 picture, in window pixels (SDL_PIXELFORMAT_RGB888: the
// colours are turned from the game's as for the window surface, so that both ways show the
// same), into the picture's texture.
void update_gpu_picture(const SDL_Surface *picture, const std::vector<SDL_Rect> &rects);

// Draws the picture to the window, black around it, and shows it.
void send_gpu_picture();
