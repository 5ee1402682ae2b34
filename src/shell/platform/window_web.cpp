#include "shell/platform/desktop.h"
#include "shell/platform/window_x11.h"

#include "shell/globals.h"

#include <SDL.h>

#include <emscripten.h>

bool display_expected() {
    // The page's canvas.
    return true;
}

bool start_desktop_video() {
    return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

// SDL's box in the browser is an alert(), which stops the page and everything in it until it is
// accepted: the page shows the message in a box of its own (web/index.html), and the game's
// loop waits for the player's OK with the page running.
void show_message_box(const char *title, const char *text) {
    EM_ASM({ zodiShowMessage(UTF8ToString($0), UTF8ToString($1)); }, title, text);
    constexpr unsigned poll_ms = 20;
    while (EM_ASM_INT({ return zodiMessageUp() ? 1 : 0; }))
        emscripten_sleep(poll_ms);
}

void close_message_box_now() {
    // Called only from the close-signal thread, which the page has not.
}

// The full-screen request is the page's canvas at the game's own size, which the page scales to
// the browser's window: a browser goes full screen only on the player's click (the page's
// button), and SDL's request without one leaves the canvas empty.
bool mark_fullscreen_before_mapping(SDL_Window *window) {
    SDL_SetWindowSize(window, screen_width, screen_height);
    return true;
}
