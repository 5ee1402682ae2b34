#pragma once

// Whether the game is to end: the player closed the window, or the system asked the process to
// end. Within the shell; depends on nothing, so that any room may ask.

// Notes a request to end. Safe from any thread: by the input (the window's close) and by the
// close requests from outside the window (signals, the console's events).
void note_quit_request();

// Whether the game was asked to end: every screen then ends as if a key were pressed, the menu
// chooses Exit, waits return at once and start-up ends after its message.
bool quit_requested();
