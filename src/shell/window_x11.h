#pragma once

// What the window needs from X itself, where SDL's own way is slower. Within the window code.

#include <SDL.h>

// Marks a window that is not yet shown as full screen for the window manager, which makes it so
// when the window is mapped. SDL's full-screen request waits up to 100 ms for the window to
// change, and a window made at the desktop's size never does. False when the window is not on
// X (the caller then asks SDL).
bool mark_fullscreen_before_mapping(SDL_Window *window);
