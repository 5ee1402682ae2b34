#pragma once

// Whether the window's picture is made by the GPU. Within the window code.

#include <SDL.h>

// How the window's picture is made, from the environment: ZODI_PRESENT=gpu or cpu forces one
// (tests do); otherwise the GPU where the desktop has one (automatic: tried, and left when it
// turns out to draw in software), the CPU where it plainly has none. By the window and the GPU's
// canvas (gpu.cpp).
enum class PresentChoice { automatic, gpu, cpu };
PresentChoice present_choice();

// Per platform (gpu_linux.cpp, gpu_none.cpp):
// The window flags a renderer needs, given to the window when it is made so that SDL need not
// make it again for the renderer. By the window.
Uint32 gpu_window_flags();
// Whether the machine may have a GPU to draw with: false when it plainly has none.
bool desktop_may_have_gpu();
