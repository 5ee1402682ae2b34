#include "shell/platform/fullscreen.h"

// SDL's full-screen request serves (Windows).
bool prepare_fullscreen(SDL_Window *) {
    return false;
}
