// The browser: a page, where every wait gives the page its turn (ASYNCIFY) and nothing starts
// a thread; the rest is SDL's own way (platform_sdl.cpp).
#include "shell/platform/platform.h"

#include "shell/globals.h"

#include <SDL.h>

#include <emscripten.h>
#include <emscripten/html5.h>

// Close requests.

// A page gets no signals, and has no threads to wait for them: the tab's closing ends it.
void start_close_requests() {}

// Waking on time.

void wake_on_time() {
    // The browser's timers are what they are.
}

bool sleeps_on_time() {
    return false;
}

void sleep_until(std::chrono::steady_clock::time_point moment) {
    // The page runs on the browser's one thread: a sleep that spins would freeze it, so the
    // game's loop gives the browser its turn (ASYNCIFY unwinds and resumes it) until then.
    const auto left = moment - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero())
        return;
    emscripten_sleep(
        static_cast<unsigned>(std::chrono::ceil<std::chrono::milliseconds>(left).count()));
}

// The screen's name.

// The page's own scripts and the tests read the screen from the document: its dataset for a look,
// the event for a wait. The exit's status goes with the event.
void show_screen_name(const char *name, int status) {
    EM_ASM(
        {
            const screen = UTF8ToString($0);
            document.documentElement.dataset.screen = screen;
            document.dispatchEvent(
                new CustomEvent('zodiscreen', {detail : {screen : screen, status : $1}}));
        },
        name, status);
}

// Full screen.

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

// Message boxes.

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
