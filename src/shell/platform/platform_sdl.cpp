// What Windows and the browser do the same way where Linux has a way of its own: SDL's own,
// or nothing. Built for both, beside platform_windows.cpp or platform_web.cpp.
#include "shell/platform/platform.h"

#include <SDL.h>

// Prefaulting memory.

// Windows maps fresh pages one fault at a time, and WebAssembly's memory is all mapped from the
// start: nothing to do ahead.
void prefault_pages(void *, size_t) {}

// Starting SDL's video.

// A Windows session always has its desktop, and a page its canvas.
bool display_expected() {
    return true;
}

bool start_desktop_video() {
    return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

// The GPU.

// Windows and the browser: the picture goes through SDL's window surface unless the GPU is asked
// for (ZODI_PRESENT=gpu). Direct3D under wine, where the Windows build is tested, draws through
// OpenGL in software and its name does not say so; in a page the window surface is a single copy
// to the canvas, which WebGL would only add to.
Uint32 gpu_window_flags() {
    // Direct3D's renderers need nothing of the window.
    return 0;
}

bool desktop_may_have_gpu() {
    return false;
}

// Where SDL does all the window needs: the window is shown by SDL and follows the screen's
// size by itself.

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

// The canvas's backends.

// Neither X nor Wayland (Windows, the browser): the GPU where it is asked for, else SDL's window
// surface.
const CanvasBackend *const *canvas_backends() {
    static const CanvasBackend *const backends[] = {&gpu_canvas, &surface_canvas, nullptr};
    return backends;
}
