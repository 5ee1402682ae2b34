#include "shell/platform/gpu_canvas.h"

Uint32 gpu_window_flags() {
    // SDL's renderers here are Direct3D's, which need nothing of the window.
    return 0;
}

bool desktop_may_have_gpu() {
    // The picture goes through SDL's window surface unless the GPU is asked for
    // (ZODI_PRESENT=gpu): Direct3D under wine, where the Windows build is tested, draws through
    // OpenGL in software, and the renderer's name does not say so.
    return false;
}
