#include "shell/platform/desktop_video.h"

#include <SDL.h>

// A Windows session always has its desktop, and a page its canvas.
bool display_expected() {
    return true;
}

bool start_desktop_video() {
    return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}
