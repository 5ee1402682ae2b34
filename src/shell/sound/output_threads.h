#pragma once

// Whether the sound layer may start threads of its own: everywhere but in the browser
// (output_threads_sdl.cpp, output_threads_web.cpp), where a page has none without
// cross-origin isolation. Within the sound layer, and for start-up's opening of the output.

// By FSOUND_Init, for the output keeper, and by startup, which opens the output on a thread of
// its own where there may be one.
bool output_threads_available();
