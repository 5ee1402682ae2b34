#pragma once

// The X side of a window, for the Linux files that talk to X themselves.

#include <SDL.h>

#include <X11/Xlib.h>

// The window's X display, and its X window into `x_window` when given; a null display where the
// window is not on X. By the window system's and the canvas's X parts.
Display *x_display_of(SDL_Window *window, Window *x_window = nullptr);
