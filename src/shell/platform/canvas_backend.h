#pragma once

// One way of making the window's picture, chosen by the canvas when the window opens: the GPU's
// renderer (canvas_gpu.cpp), a picture shared with the X server (canvas_x11.cpp) or with the
// Wayland compositor (canvas_wayland.cpp), SDL's window surface (canvas_surface.cpp). The
// canvas draws the scaled picture into the surface a backend gives and hands it the rectangles
// to send; it never asks which backend it has. A backend keeps what it holds between calls in
// one record, made by its open and released by its close. A new way is a file that fills in this
// table, and a place in its platform's list (canvas_backends() in platform_<platform>.cpp).
// Within the canvas.

#include "shell/picture/fit.h"
#include "shell/platform/platform.h"

#include <SDL.h>

// The picture planned for the window's present size.
struct CanvasPlan {
    SDL_PixelFormat *format; // of the surfaces that take gives: 32 bits, colours where its
                             // masks say (a byte each, or ten bits on a 30-bit X screen)
    PictureArea drawn;       // where the 640x480 picture lies in those surfaces
    PictureArea shown;       // and in the window, where the pointer is
};

struct CanvasBackend {
    // Whether it needs the window made with gpu_window_flags.
    bool needs_gpu_window;
    // Opens on the window; false where this way cannot be had there (the next is tried).
    bool (*open)(SDL_Window *window);
    // Plans the picture for the window's present size; false when it cannot be made.
    bool (*plan)(SDL_Window *window, CanvasPlan *plan);
    // The surface to draw the next picture into, once it is free to draw into.
    SDL_Surface *(*take)();
    // Sends these rectangles of the surface that take gave, in its pixels, to the window.
    void (*send)(const SDL_Rect *rects, int count);
    // The surface the window shows as last sent, to read back; null where the GPU holds it.
    SDL_Surface *(*shown)();
    // The renderer lost its textures (a device reset): the next plan makes them anew.
    void (*forget_textures)();
    // Releases everything, with the window.
    void (*close)();
};

// The four ways, and the list of those a platform has (canvas_backends()), are in platform.h.
