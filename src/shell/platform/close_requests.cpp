// What a request to close from outside the window does, the same on every platform. Declared in
// platform.h for the platform's close requests to call, and built with the window's code: it
// calls up into the window, which the platform's own files must not include.
#include "shell/platform/window.h"

#include "shell/platform/platform.h"
#include "shell/quit.h"

#include <SDL.h>

void take_close_request() {
    note_quit_request();
    // Wakes a screen that waits for the desktop's events.
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    take_down_message();
}
