#pragma once

// The game's place on the desktop, through SDL: its window and the scaled picture, the input
// that feeds the game library's key, mouse and key-buffer names, and message boxes. Within the
// shell only.

#include "shell/display.h"
#include "shell/picture_fit.h"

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

// Makes the window's picture of backbuffer, scaled to fit: the parts that changed since the
// last frame presented. Only the tiles in `candidates` may differ from that frame (null: any
// may). Every frame, by the present, ahead of its slot.
void prepare_picture(const TileMask *candidates);
// Sends what prepare_picture made to the window, then takes the desktop's events. on_retrace
// asks for the display's retrace, which a window surface does not offer. Every frame, by the
// present, in its slot.
void show_picture(bool on_retrace);
// The same for a frame known to be the one sent last: sends only what a resized or uncovered
// window needs, and takes the events, waiting up to `event_wait` for one when it is above 0.
void show_same_picture(std::chrono::milliseconds event_wait);

// The game's window, and its pixels as last sent; null without a window. By tests, which
// resize the window and read back what the present showed.
SDL_Window *game_window();
SDL_Surface *window_surface();

// Where the picture lies in the window now. By the input.
PictureArea picture_area();

// The window was resized, uncovered or shown again: the next frame is drawn whole. By the input.
void window_changed();

// Points the game library's keyboard calls (keypressed, clear_keybuf) at SDL's keys. By
// startup, in place of the library's keyboard.
void start_input();

// Takes the desktop's events: keys, mouse, resizes and close requests. By show_picture every
// frame and by wait_ms while it waits.
void pump_events();
// Whether the desktop may have sent events that SDL has not read yet (true when it cannot
// tell). By pump_events.
bool desktop_events_pending();

// Whether the player closed the window (or the process was asked to end): every screen then
// ends as if a key were pressed and the menu chooses Exit.
bool quit_requested();

// Whether a key press is a key for the game: not a modifier alone, nor a key that belongs to
// the desktop (volume, media, PrintScreen). By the input and tests.
bool is_game_key(SDL_Scancode scancode);

// The game library's key[] index for a key, 0 for one it has no name for. By the input and
// tests.
int library_key(SDL_Scancode scancode);
