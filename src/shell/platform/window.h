#pragma once

// The game's window on the desktop, through SDL, and message boxes. Within the shell.

#include <SDL.h>

#include <chrono>

// The kinds of display that start-up asks for, in the order of its fallbacks.
enum class DisplayRequest {
    fullscreen, // a borderless window over the whole desktop, at its own resolution
    windowed,   // an ordinary, resizable window
    safe,       // a window drawn by SDL's software renderer
};

// Opens the game's window for one request; false when it cannot (no display at all, or the
// request refused). By startup.
bool open_display(DisplayRequest request);

// Shows a message above the game's window and returns when the player has closed it (OK,
// Return or Esc); without a display, prints it on standard error as one line. By fatal_error
// and startup.
void show_message(const char *text);

// Closes the message that show_message shows, if one is up, as if the player had closed it.
// Safe from any thread. By the close-signal thread.
void take_down_message();

// The game's window; null without one. By the canvas, and by tests, which resize it.
SDL_Window *game_window();

// Takes an event of the window itself: a change of size, an uncovering, a renderer's reset (the
// picture is made anew), and the windowing system's own events, which SDL passes on as
// SDL_SYSWMEVENT (where no window manager does, a full-screen window follows a change of the
// screen's size, and the window takes the keyboard when it is shown or clicked). By the input.
void take_window_event(const SDL_Event &event);

// Whether the desktop may have sent events that SDL has not read yet (true when it cannot
// tell). By the input.
bool desktop_events_pending();
// Waits until the desktop may have sent an event, or until `moment`; false at once where only
// SDL's own wait can tell. By the input.
bool wait_for_desktop_event(std::chrono::steady_clock::time_point moment);
