#include "shell/platform/close_requests.h"

#include "shell/platform/input.h"

#include <SDL.h>

void start_close_signals() {
    // A page gets no signals, and has no threads to wait for them: the tab's closing ends it.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
}
