#include "shell/platform/desktop.h"
#include "shell/platform/window_wayland.h"
#include "shell/platform/window_x11.h"

#include "shell/globals.h"

#include <SDL.h>

bool display_expected() {
    // The page's canvas.
    return true;
}

bool start_desktop_video() {
    return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

void close_message_box_now() {
    // SDL's box in the browser is the page's alert, which nothing but the player closes.
}

// The full-screen request is the page's canvas at the game's own size, which the page scales to
// the browser's window: a browser goes full screen only on the player's click (the page's
// button), and SDL's request without one leaves the canvas empty.
bool mark_fullscreen_before_mapping(SDL_Window *window) {
    SDL_SetWindowSize(window, screen_width, screen_height);
    return true;
}

// Neither X nor Wayland here: the window's picture goes through SDL's window surface to the
// page's canvas.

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
