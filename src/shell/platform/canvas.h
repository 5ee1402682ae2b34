#pragma once

// The window's picture: the 640x480 frame scaled to fit the window, 4:3 on black, sent where it
// changed through the backend chosen when the window opened. Within the shell.

#include "shell/picture/fit.h"
#include "shell/picture/scale.h"

#include <SDL.h>

#include <vector>

// Takes the picture afresh through the first backend the window can have; false if none can.
bool open_canvas(SDL_Window *window, bool gpu_allowed);
void close_canvas();

// Makes the window's picture of `source` within `rects` (whole after the window changed or a
// send failed), calls `wait` (the frame's slot; null for none), then sends it. By the present.
void send_picture(const SourcePixels &source, const std::vector<PixelRect> &rects, void (*wait)());

// The window was resized, uncovered or shown again. By the window.
void window_changed();
// The renderer lost its target textures, or all with `textures_lost`. By the window.
void renderer_reset(bool textures_lost);
// After such a change, `shown` (the last frame) goes back in the window at once: a screen may be
// waiting for seconds. By the present and wait_ms, once they have taken the events.
void repaint_changed_window(const SourcePixels &shown);

// Where the picture lies in the window now. By the input.
PictureArea picture_area();
// The window's pixels as last sent (null without a window or on the GPU). By tests.
SDL_Surface *window_surface();

// The picture planned for the window's present size.
struct CanvasPlan {
    SDL_PixelFormat *format; // of take's surfaces: 32 bits, 8 or 10 bits a colour
    PictureArea drawn;       // where the picture lies in those surfaces
    PictureArea shown;       // and in the window, where the pointer is
};

// A way of making the picture: a file of its own (canvas_gpu.cpp, canvas_x11.cpp,
// canvas_wayland.cpp, canvas_surface.cpp) that fills in this table, with its state in one record
// from its open to its close, and a place in its platform's canvas_backends().
struct CanvasBackend {
    bool needs_gpu_window; // the window made with gpu_window_flags
    // False where this way cannot be had on the window (the next is tried).
    bool (*open)(SDL_Window *window);
    // The picture for the window's present size; false when it cannot be made.
    bool (*plan)(SDL_Window *window, CanvasPlan *plan);
    SDL_Surface *(*take)();                         // to draw the next picture into, once free
    void (*send)(const SDL_Rect *rects, int count); // these rectangles of it, to the window
    SDL_Surface *(*shown)();   // as last sent, to read back; null where the GPU holds it
    void (*forget_textures)(); // a device reset: the next plan makes them anew
    void (*close)();
};
