#include "shell/platform/close_requests.h"

#include "shell/quit.h"
#include "shell/platform/window.h"

#include <SDL.h>

void take_close_request() {
    note_quit_request();
    // Wakes a screen that waits for the desktop's events.
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    take_down_message();
}
