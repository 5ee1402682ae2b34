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

namespace {
// Waits `left` milliseconds, giving the page its turn meanwhile (ASYNCIFY unwinds the game's
// loop and resumes it when the promise settles). A browser's timer set from a timer's own
// callback five deep (every wait of the game's loop, and SDL's yield after each put on the
// canvas, is one) waits at least 4 ms, which would leave a frame 6 ms of its 10 for everything
// else: so the timer's end is taken in a message to the page itself, and the game's loop never
// runs inside a timer's callback. The timer wakes in whole milliseconds, up to one after the
// moment: the next frame's slot is kept all the same, and waiting out the last fraction in
// messages instead would keep the page busy. A hidden page's timers come about once a second,
// and its frames as seldom.
EM_ASYNC_JS(void, wait_in_page, (double left), {
    let waker = Module['zodiWaker'];
    if (!waker) {
        const channel = new MessageChannel();
        waker = Module['zodiWaker'] = {port : channel.port2, wake : null};
        channel.port1.onmessage = function() {
            waker.wake();
        };
    }
    await new Promise(function(resolve) {
        waker.wake = resolve;
        setTimeout(
            function() { waker.port.postMessage(null); }, Math.ceil(left));
    });
});
} // namespace

void wake_on_time() {
    // Each wait wakes as set out in wait_in_page.
}

bool sleeps_on_time() {
    return false;
}

void sleep_until(std::chrono::steady_clock::time_point moment) {
    // The page runs on the browser's one thread: a sleep that spins would freeze it, so the
    // game's loop gives the browser its turn until then.
    const auto left = moment - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero())
        return;
    wait_in_page(std::chrono::duration<double, std::milli>(left).count());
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
