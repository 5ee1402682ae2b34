// The window's picture through SDL's window surface: everywhere, and the way that always serves.
#include "shell/platform/canvas_backend.h"

namespace {
SDL_Surface *window_pixels = nullptr; // the window's own surface
SDL_Surface *converted = nullptr;     // a 32-bit picture, for a window surface of another depth
SDL_Window *target_window = nullptr;

bool byte_channels(const SDL_PixelFormat *format) {
    auto whole_byte = [](Uint32 mask) {
        return mask == 0xffu || mask == 0xff00u || mask == 0xff0000u || mask == 0xff000000u;
    };
    return format->BytesPerPixel == 4 && whole_byte(format->Rmask) && whole_byte(format->Gmask) &&
           whole_byte(format->Bmask);
}

SDL_Surface *drawn_into() {
    return converted ? converted : window_pixels;
}

void close() {
    if (converted)
        SDL_FreeSurface(converted);
    converted = nullptr;
    window_pixels = nullptr;
    target_window = nullptr;
}

bool open(SDL_Window *window) {
    close();
    target_window = window;
    window_pixels = SDL_GetWindowSurface(window);
    return window_pixels != nullptr;
}

// The surface is SDL's anew after every change of size.
bool plan(SDL_Window *window, CanvasPlan *planned) {
    target_window = window;
    window_pixels = SDL_GetWindowSurface(window);
    if (!window_pixels)
        return false;
    if (converted && (byte_channels(window_pixels->format) || converted->w != window_pixels->w ||
                      converted->h != window_pixels->h)) {
        SDL_FreeSurface(converted);
        converted = nullptr;
    }
    if (!byte_channels(window_pixels->format) && !converted)
        converted = SDL_CreateRGBSurfaceWithFormat(0, window_pixels->w, window_pixels->h, 32,
                                                   SDL_PIXELFORMAT_XRGB8888);
    SDL_Surface *target = drawn_into();
    if (!target)
        return false;
    planned->format = target->format;
    planned->drawn = fit_picture(target->w, target->h);
    planned->shown = planned->drawn;
    return true;
}

SDL_Surface *take() {
    return drawn_into();
}

void send(const SDL_Rect *rects, int count) {
    // What was drawn into the converted picture goes to the window's own first.
    if (converted) {
        for (int i = 0; i < count; ++i) {
            SDL_Rect rect = rects[i];
            SDL_BlitSurface(converted, &rect, window_pixels, &rect);
        }
    }
    SDL_UpdateWindowSurfaceRects(target_window, rects, count);
}

SDL_Surface *shown() {
    return window_pixels;
}

void forget_textures() {}
} // namespace

const CanvasBackend surface_canvas = {false, open, plan, take, send, shown, forget_textures, close};
