#pragma once

// What the window needs from Wayland itself: SDL 2 gives a Wayland window no surface of pixels
// without drawing through OpenGL, which without a GPU costs more than the game. Within the
// window code.

#include <SDL.h>

// The window's picture in memory shared with the compositor: two buffers, drawn into and shown
// in turns. A buffer shown is whole on the screen, so before a buffer is drawn into again it is
// brought up to date with what the other one showed since. Null when the window is not on
// Wayland or the compositor shares no memory. The first buffer is the one to draw into next.
SDL_Surface *open_wayland_canvas(SDL_Window *window, int width, int height);
// The buffer to draw the next frame into: the one not shown last, up to date.
SDL_Surface *next_wayland_canvas();
// Shows the buffer that next_wayland_canvas gave, these rectangles of it changed.
void send_wayland_canvas(const SDL_Rect *rects, int count);
// Releases the buffers; with the window, or to open some of another size.
void close_wayland_canvas();
