// Where the window is neither on X nor on Wayland (Windows, the browser): the picture goes through
// SDL's window surface, and SDL follows the screen's size itself.
#include "shell/platform/window_wayland.h"
#include "shell/platform/window_x11.h"

#include <SDL.h>

bool map_window(SDL_Window *) {
    return false;
}

bool watch_screen_size(SDL_Window *) {
    return false;
}

void follow_screen_size(SDL_Window *, const SDL_SysWMmsg &) {}

bool x_events_pending(SDL_Window *) {
    return true;
}

SDL_Surface *open_shared_canvas(SDL_Window *, int, int) {
    return nullptr;
}

SDL_Surface *next_shared_canvas() {
    return nullptr;
}

void send_shared_canvas(const SDL_Rect *, int) {}

void close_shared_canvas() {}

SDL_Surface *open_wayland_canvas(SDL_Window *, int, int) {
    return nullptr;
}

SDL_Surface *next_wayland_canvas() {
    return nullptr;
}

void send_wayland_canvas(const SDL_Rect *, int) {}

void close_wayland_canvas() {}
