#pragma once

// Brings up the display, keyboard, timer, mouse, the tick, the sound library, the palette and
// backbuffer. Ends the process when no display mode can be set (status 0) or the sound library
// cannot start (status 1). Called once, by main.
void startup();

// The sound library's message for an error code; never null. Called by startup.
const char *sound_error_text(int code);
