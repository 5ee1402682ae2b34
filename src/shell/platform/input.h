#pragma once

// The input that feeds the game library's key, mouse and key-buffer names, from SDL's events.
// Within the shell.

#include <SDL.h>

#include <chrono>

// Points the game library's keyboard calls (keypressed, clear_keybuf) at SDL's keys. By
// startup, in place of the library's keyboard.
void start_input();

// Takes the desktop's events and hands them on: keys and the mouse to the input state, the
// window's own events to the window, a close to the quit state. Draws nothing. True when a key
// or button went down. By the present every frame and by wait_ms while it waits.
bool pump_events();

// Takes the desktop's events as they come until `moment`, and stops at once when a key or
// button goes down or the game is asked to end: the frame after starts with the freshest input
// and a press is seen as soon as it comes. By the present, between a frame's send and the next.
void take_events_until(std::chrono::steady_clock::time_point moment);

// Lets go of the keys and buttons released in the same pump as their press, now that a frame
// has seen them. By the present, between two frames.
void let_go_of_short_presses();
// Whether such a key or button is held for a frame now: their release has come already, so the
// frame after must not wait for input to see it. By the present.
bool short_presses_held();

// Whether a key press is a key for the game: not a modifier alone, nor a key that belongs to
// the desktop (volume, media, PrintScreen). By the input and tests.
bool is_game_key(SDL_Scancode scancode);

// The game library's key[] index for a key, 0 for one it has no name for. By the input and
// tests.
int library_key(SDL_Scancode scancode);
