// Where SDL does all the window needs (Windows, the browser): the window is shown by SDL and
// follows the screen's size by itself.
#include "shell/platform/window_system.h"

// SDL's own choice of driver serves: there is only one.
void choose_video_drivers() {}

// Windows takes the window's icon from the program's own; a page has none.
void set_window_icon(SDL_Window *) {}

// Windows gives the window real pixels through the program's manifest; the page's canvas keeps
// the page's own pixels.
Uint32 real_pixels_window_flags() {
    return 0;
}

MapResult map_window(SDL_Window *, std::chrono::milliseconds) {
    return MapResult::sdl_shows;
}

void watch_screen_size(SDL_Window *) {}

void follow_screen_size(SDL_Window *, const SDL_SysWMmsg &) {}

// The desktop gives the window the keyboard by itself.
void watch_input_focus(SDL_Window *) {}

void follow_input_focus(SDL_Window *, const SDL_SysWMmsg &) {}

bool wait_for_desktop_event(SDL_Window *, std::chrono::steady_clock::time_point) {
    return false;
}

bool desktop_events_pending(SDL_Window *) {
    return true;
}
