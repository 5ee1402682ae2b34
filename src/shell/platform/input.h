#pragma once

// The input that feeds the game library's key, mouse and key-buffer names, from SDL's events.
// Within the shell.

#include <SDL.h>

#include <chrono>
#include <optional>

// Points the game library's keyboard calls (keypressed, clear_keybuf) at SDL's keys. By
// startup, in place of the library's keyboard.
void start_input();

// Takes the desktop's events and hands them on: keys and the mouse to the input state, the
// window's own events to the window, a close to the quit state. Draws nothing. True when a key
// or button went down. By take_frame_events, by wait_ms while it waits, and by tests.
bool pump_events();

// Takes the desktop's events for the next frame: lets go of the short presses that the frame
// before saw, then takes the events at once, or with a `moment`, as they come
// until then, stopping at once when a key or button goes down or the game is asked to end: the
// frame after starts with the freshest input and a press is seen as soon as it comes. By the
// present, between a frame's send and the next.
void take_frame_events(std::optional<std::chrono::steady_clock::time_point> moment);
// Waits until the desktop sends an event, at most `longest`, for a frame that nothing but input
// can change; not at all without a window, or while a short press is held for a frame (its
// release has come already, and the next frame must see it at once). By the present.
void wait_for_input(std::chrono::milliseconds longest);

// Lets go of the keys and buttons released in the same pump as their press, now that a frame
// has seen them. By take_frame_events, and by tests between two frames.
void let_go_of_short_presses();
// Whether such a key or button is held for a frame now: their release has come already, so the
// frame after must not wait for input to see it. By tests.
bool short_presses_held();

// Whether a key press is a key for the game: not a modifier alone, nor a key that belongs to
// the desktop (volume, media, PrintScreen). By the input and tests.
bool is_game_key(SDL_Scancode scancode);

// The game library's key[] index for a key, 0 for one it has no name for. By the input and
// tests.
int library_key(SDL_Scancode scancode);
