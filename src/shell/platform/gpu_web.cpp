#include "shell/platform/gpu_canvas.h"

Uint32 gpu_window_flags() {
    return 0;
}

bool desktop_may_have_gpu() {
    // The picture goes to the page's canvas through SDL's window surface, a single copy; WebGL
    // would only add one.
    return false;
}
