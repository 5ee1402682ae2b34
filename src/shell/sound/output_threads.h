#pragma once

// Whether the sound layer may start threads of its own: everywhere but in the browser
// (output_threads_sdl.cpp, output_threads_web.cpp), where a page has none without
// cross-origin isolation. Within the sound layer.

// By FSOUND_Init, for the output keeper.
bool output_threads_available();
