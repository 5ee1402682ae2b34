#include "shell/platform/window.h"

#include "shell/globals.h"
#include "shell/picture/fit.h"
#include "shell/platform/canvas.h"
#include "shell/platform/platform.h"
#include "shell/quit.h"
#include "shell/screen_log.h"

#include <allegro.h>

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {
// The library's default title: the program's own name.
constexpr const char *window_title = "zodi";

// How long a window may take to be mapped: the first one, and every one after a window that
// never was (the desktop maps nothing: each fallback fails in turn, in about 20 s in all).
constexpr auto first_map_wait = std::chrono::seconds(10);
constexpr auto later_map_wait = std::chrono::seconds(2);

SDL_Window *window = nullptr;
bool video_started = false;
// The last window asked for was never mapped: a message box would not be either.
bool windows_unmapped = false;
// Whether a message box is up, for the close-signal thread.
std::atomic<bool> message_up{false};

// SDL's stand-ins for a display: no display for the game unless asked for by name (the tests
// do).
bool stand_in_driver(const char *driver) {
    const char *asked = SDL_getenv("SDL_VIDEODRIVER");
    const bool stand_in =
        driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
    return stand_in && !(asked && std::strcmp(asked, driver) == 0);
}

bool start_video() {
    if (!video_started && display_expected()) {
        // The window's surface is sent as it is: no hidden renderer behind it.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        // The click that brings the window back to the front counts as a click: a player who
        // clicks on the game means it.
        SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
        choose_video_drivers();
        video_started = start_desktop_video();
        if (video_started && stand_in_driver(SDL_GetCurrentVideoDriver())) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            video_started = false;
        }
    }
    return video_started;
}

void close_window() {
    close_canvas();
    if (window)
        SDL_DestroyWindow(window);
    window = nullptr;
}
} // namespace

bool open_display(DisplayRequest request) {
    if (!start_video())
        return false;
    close_window();
    Uint32 flags = 0;
    int x = SDL_WINDOWPOS_CENTERED;
    int y = SDL_WINDOWPOS_CENTERED;
    int width = screen_width;
    int height = screen_height;
    SDL_Rect bounds;
    switch (request) {
    case DisplayRequest::fullscreen:
        // Made at the desktop's size and place, so that it covers the desktop also where no
        // window manager makes it full screen.
        flags = SDL_WINDOW_BORDERLESS | SDL_WINDOW_RESIZABLE;
        if (SDL_GetDisplayBounds(0, &bounds) == 0) {
            x = bounds.x;
            y = bounds.y;
            width = bounds.w;
            height = bounds.h;
        }
        break;
    case DisplayRequest::windowed:
        flags = SDL_WINDOW_RESIZABLE;
        if (SDL_GetDisplayUsableBounds(0, &bounds) == 0) {
            const int scale = window_scale(bounds.w, bounds.h);
            width *= scale;
            height *= scale;
        }
        break;
    case DisplayRequest::safe:
        break;
    }
    // Hidden until made full screen, and until mapped.
    flags |= SDL_WINDOW_HIDDEN | real_pixels_window_flags();
    // The safe request is the window surface alone; the others may be drawn by the GPU, and
    // are made without it where its library cannot be had.
    bool gpu_allowed = request != DisplayRequest::safe && present_choice() != PresentChoice::cpu;
    if (gpu_allowed)
        window = SDL_CreateWindow(window_title, x, y, width, height, flags | gpu_window_flags());
    if (!window) {
        gpu_allowed = false;
        window = SDL_CreateWindow(window_title, x, y, width, height, flags);
    }
    if (window) {
        set_window_icon(window);
        watch_input_focus(window);
    }
    if (window && request == DisplayRequest::fullscreen) {
        if (!prepare_fullscreen(window) &&
            SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
            close_window();
            return false;
        }
        watch_screen_size(window);
    }
    // Mapped first where it can be (SDL's show then only marks it shown): a window that no one
    // maps is a display that could not be had.
    if (window) {
        const MapResult mapped =
            map_window(window, windows_unmapped ? later_map_wait : first_map_wait);
        windows_unmapped = mapped == MapResult::not_mapped;
        if (windows_unmapped) {
            close_window();
            return false;
        }
        SDL_ShowWindow(window);
    }
    if (!window || !open_canvas(window, gpu_allowed)) {
        close_window();
        return false;
    }
    // The game draws its own pointer; the desktop's shows again on the black around the picture.
    SDL_ShowCursor(SDL_DISABLE);
    return true;
}

void take_down_message() {
    // The box may be about to go up, and SDL may start more than one process for it (zenity
    // is asked its version first): every child is ended until the box is down.
    constexpr int tries = 400;
    constexpr auto between_tries = std::chrono::milliseconds(5);
    for (int attempt = 0; message_up && attempt < tries; ++attempt) {
        close_message_box_now();
        std::this_thread::sleep_for(between_tries);
    }
}

void take_window_event(const SDL_Event &event) {
    switch (event.type) {
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
            window_changed();
            break;
        default:
            break;
        }
        break;
    case SDL_SYSWMEVENT:
        if (event.syswm.msg) {
            follow_screen_size(window, *event.syswm.msg);
            follow_input_focus(window, *event.syswm.msg);
        }
        break;
    case SDL_RENDER_TARGETS_RESET:
        renderer_reset(false);
        break;
    case SDL_RENDER_DEVICE_RESET:
        renderer_reset(true);
        break;
    default:
        break;
    }
}

bool desktop_events_pending() {
    return desktop_events_pending(window);
}

bool wait_for_desktop_event(std::chrono::steady_clock::time_point moment) {
    return wait_for_desktop_event(window, moment);
}

SDL_Window *game_window() {
    return window;
}

void show_message(const char *text) {
    name_message_screen();
    // Also one line on the terminal, where it is all there is without a display.
    std::string line(text);
    for (char &c : line) {
        if (c == '\n')
            c = ' ';
    }
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
    if (!start_video())
        return;
    // Above everything: the game's window steps aside for it.
    if (window)
        SDL_HideWindow(window);
    message_up = true;
    // Asked to close already, or on a desktop that shows no window: the line on the terminal is
    // all.
    if (!quit_requested() && !windows_unmapped)
        show_message_box(window_title, text);
    message_up = false;
    if (window) {
        SDL_ShowWindow(window);
        window_changed();
    }
}
