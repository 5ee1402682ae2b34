#include "shell/platform/gpu.h"

// Windows and the browser: the picture goes through SDL's window surface unless the GPU is asked
// for (ZODI_PRESENT=gpu). Direct3D under wine, where the Windows build is tested, draws through
// OpenGL in software and its name does not say so; in a page the window surface is a single copy
// to the canvas, which WebGL would only add to.
Uint32 gpu_window_flags() {
    // Direct3D's renderers need nothing of the window.
    return 0;
}

bool desktop_may_have_gpu() {
    return false;
}
