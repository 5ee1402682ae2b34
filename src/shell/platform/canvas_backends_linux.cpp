#include "shell/platform/canvas_backend.h"

// The GPU where there is one; else a picture in memory shared with the X server or the Wayland
// compositor; else SDL's window surface, which always serves.
const CanvasBackend *const *canvas_backends() {
    static const CanvasBackend *const backends[] = {&gpu_canvas, &x11_canvas, &wayland_canvas,
                                                    &surface_canvas, nullptr};
    return backends;
}
