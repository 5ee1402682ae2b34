#include "shell/platform/message_box.h"

#include <SDL.h>

#include <emscripten.h>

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
