#include "shell/platform/fullscreen.h"

#include "shell/globals.h"

// The full-screen request is the page's canvas at the game's own size, which the page scales to
// the browser's window: a browser goes full screen only on the player's click (the page's
// button), and SDL's request without one leaves the canvas empty.
bool prepare_fullscreen(SDL_Window *window) {
    SDL_SetWindowSize(window, screen_width, screen_height);
    return true;
}
