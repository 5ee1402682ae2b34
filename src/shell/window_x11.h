#pragma once

// What the window needs from X itself, where SDL's own way is slower. Within the window code.

#include <SDL.h>

// Marks a window that is not yet shown as full screen for the window manager, which makes it so
// when the window is mapped. SDL's full-screen request waits up to 100 ms for the window to
// change, and a window made at the desktop's size never does. False when the window is not on
// X (the caller then asks SDL).
bool mark_fullscreen_before_mapping(SDL_Window *window);

// The window's picture in memory shared with the X server, put to the window on a connection of
// the game's own: SDL's window surface waits for the server to finish every present, and that
// wait is a wake-up of its own in every frame. Here a present only waits, before the next
// drawing into the picture, if the server has not yet taken the last one. Null when the window
// is not on X or the server does not share memory (SDL's surface is used then).
SDL_Surface *open_shared_canvas(SDL_Window *window, int width, int height);
// Waits until the X server has taken the last picture sent: before drawing into it again.
void wait_for_shared_canvas();
// Puts these rectangles of the picture on the window.
void send_shared_canvas(const SDL_Rect *rects, int count);
// Releases the picture and the connection; with the window, or to open one of another size.
void close_shared_canvas();
