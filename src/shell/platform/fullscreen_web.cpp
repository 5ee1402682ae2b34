#include "shell/platform/fullscreen.h"

#include "shell/globals.h"

#include <emscripten/html5.h>

// The full-screen request is the page's canvas at the game's own size, which the page scales to
// the browser's window: a browser goes full screen only on the player's click (the page's
// button), and SDL's request without one leaves the canvas empty.
bool prepare_fullscreen(SDL_Window *window) {
    SDL_SetWindowSize(window, screen_width, screen_height);
    // SDL would give the canvas the size it has on the page whenever the browser's window
    // changes, and the game's 640x480 would be scaled twice, unevenly: the page alone sizes it.
    emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, nullptr);
    return true;
}
