#include "shell/platform/canvas_backend.h"

// Neither X nor Wayland (Windows, the browser): the GPU where it is asked for, else SDL's window
// surface.
const CanvasBackend *const *canvas_backends() {
    static const CanvasBackend *const backends[] = {&gpu_canvas, &surface_canvas, nullptr};
    return backends;
}
