#pragma once

// What the window needs of the windowing system itself, where SDL's own way is slower or falls
// short: per platform (window_system_linux.cpp for X, window_system_none.cpp where SDL does it
// all). Within the window code.

// SDL_SysWMmsg is only named here (SDL's events declare it): SDL_syswm.h brings the windowing
// system's own headers, and on Windows <windows.h>, whose BITMAP clashes with the game
// library's in the window code.
#include <SDL.h>

#include <chrono>

// Names the video drivers SDL tries, unless the player named them (SDL_VIDEODRIVER): where an X
// display is named, X, and Wayland after it only where a Wayland display can be reached at all.
// A dead X display then ends in the game's own messages, not in Wayland's library's complaints
// on the terminal. Before SDL's video starts.
void choose_video_drivers();

// Gives the window the game's saucer icon, where the desktop takes it from the window (X).
void set_window_icon(SDL_Window *window);

// The window flags that have its picture made in the screen's real pixels where the desktop
// counts a window's size in points of several pixels (a Wayland output at scale 2): the canvas
// then sizes its picture by SDL_GetWindowSizeInPixels, and the compositor shows it unscaled.
Uint32 real_pixels_window_flags();

// Outcome of map_window.
enum class MapResult {
    mapped,     // the window is on the screen
    not_mapped, // asked for some seconds, and still not: no one will show it
    sdl_shows,  // nothing done here: SDL's show does it
};
// Maps a window that is not yet shown and waits until it is, at most `longest`: SDL's own show
// waits for ever when the window manager drops the request, so the request goes again until it
// is mapped.
MapResult map_window(SDL_Window *window, std::chrono::milliseconds longest);

// Has the windowing system's own events passed on as SDL_SYSWMEVENT, so that a full-screen
// window can follow a change of the screen's size with follow_screen_size.
void watch_screen_size(SDL_Window *window);
// Where no window manager fits full-screen windows to the screen, fits the window to the
// screen's new size, taken from such an event (other events are left alone). SDL then reports
// the window's new size as for any resize.
void follow_screen_size(SDL_Window *window, const SDL_SysWMmsg &message);

// Has the windowing system's own events passed on as SDL_SYSWMEVENT, so that the window can
// follow them with follow_input_focus.
void watch_input_focus(SDL_Window *window);
// Where no window manager runs, nobody gives the window the keyboard: it takes it itself when it
// is mapped, and when it is clicked without having it, taken from such an event (other events
// are left alone). Under a window manager nothing is done: the manager decides.
void follow_input_focus(SDL_Window *window, const SDL_SysWMmsg &message);

// Waits until the desktop may have sent an event, or until `moment`, to the nanosecond; false
// at once where it cannot wait on the desktop itself (SDL's own wait serves there).
bool wait_for_desktop_event(SDL_Window *window, std::chrono::steady_clock::time_point moment);

// Whether the desktop may have sent events that SDL has not read yet: some already read but not
// taken, or some waiting on the connection. True when it cannot tell.
bool desktop_events_pending(SDL_Window *window);
