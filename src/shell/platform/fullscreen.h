#pragma once

// Making the full-screen window full screen, per platform (fullscreen_linux.cpp,
// fullscreen_web.cpp; fullscreen_none.cpp where SDL's request serves). Within the window code.

#include <SDL.h>

// Makes a window that is not yet shown full screen, before it is shown; false where SDL's
// full-screen request must do it. On X the window is marked for the window manager, which makes
// it so when the window is mapped: SDL's request waits up to 100 ms for the window to change, and
// a window made at the desktop's size never does.
bool prepare_fullscreen(SDL_Window *window);
