#pragma once

// The input that feeds the game library's key, mouse and key-buffer names, from SDL's events.
// Within the shell.

#include <SDL.h>

// Points the game library's keyboard calls (keypressed, clear_keybuf) at SDL's keys. By
// startup, in place of the library's keyboard.
void start_input();

// Takes the system's requests to close from outside the window as the window's close, from now
// on: on Linux SIGTERM, SIGINT and SIGHUP, in every thread started after it; on Windows the
// console's Ctrl+C, Ctrl+Break and close. One that comes while a message is up takes the
// message down. By startup, first of all (close_requests_linux.cpp, close_requests_windows.cpp).
void start_close_signals();

// Takes the desktop's events: keys, mouse, window changes and close requests; a window that
// changed is painted again at once. By the present every frame and by wait_ms while it waits.
void pump_events();

// Lets go of the keys and buttons released in the same pump as their press, now that a frame
// has seen them. By the present, between two frames.
void let_go_of_short_presses();

// Whether the player closed the window (or the process was asked to end): every screen then
// ends as if a key were pressed and the menu chooses Exit, and start-up ends after a message.
bool quit_requested();

// Whether a key press is a key for the game: not a modifier alone, nor a key that belongs to
// the desktop (volume, media, PrintScreen). By the input and tests.
bool is_game_key(SDL_Scancode scancode);

// The game library's key[] index for a key, 0 for one it has no name for. By the input and
// tests.
int library_key(SDL_Scancode scancode);
