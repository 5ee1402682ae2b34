// The window's picture through SDL's window surface: everywhere, and the way that always serves.
#include "shell/platform/canvas.h"
#include "shell/platform/platform.h"

#include <optional>
#include <type_traits>

namespace {
// Everything this way holds between calls, from its open (or a plan that finds it closed) to its
// close.
struct WindowSurface {
    SDL_Window *target_window = nullptr;
    SDL_Surface *window_pixels = nullptr; // the window's own surface
    SDL_Surface *converted = nullptr;     // a 32-bit picture, for a window surface of another depth
};

// The window and its surfaces; none while this way is closed or could not be had.
// In place and with nothing to undo at exit: the game may end without closing the canvas, and
// what the record points to then stays where the leak checker finds it, as it always has.
static_assert(std::is_trivially_destructible_v<WindowSurface>);
std::optional<WindowSurface> surfaces;

bool byte_channels(const SDL_PixelFormat *format) {
    auto whole_byte = [](Uint32 mask) {
        return mask == 0xffu || mask == 0xff00u || mask == 0xff0000u || mask == 0xff000000u;
    };
    return format->BytesPerPixel == 4 && whole_byte(format->Rmask) && whole_byte(format->Gmask) &&
           whole_byte(format->Bmask);
}

SDL_Surface *drawn_into(const WindowSurface &state) {
    return state.converted ? state.converted : state.window_pixels;
}

void close() {
    if (!surfaces)
        return;
    if (surfaces->converted)
        SDL_FreeSurface(surfaces->converted);
    surfaces.reset();
}

bool open(SDL_Window *window) {
    close();
    SDL_Surface *window_pixels = SDL_GetWindowSurface(window);
    if (!window_pixels)
        return false;
    WindowSurface &state = surfaces.emplace();
    state.target_window = window;
    state.window_pixels = window_pixels;
    return true;
}

// The surface is SDL's anew after every change of size. A plan after an open that failed (the
// canvas keeps this way, the last, to try again) makes the record itself.
bool plan(SDL_Window *window, CanvasPlan *planned) {
    if (!surfaces)
        surfaces.emplace();
    WindowSurface &state = *surfaces;
    state.target_window = window;
    state.window_pixels = SDL_GetWindowSurface(window);
    if (!state.window_pixels)
        return false;
    if (state.converted && (byte_channels(state.window_pixels->format) ||
                            state.converted->w != state.window_pixels->w ||
                            state.converted->h != state.window_pixels->h)) {
        SDL_FreeSurface(state.converted);
        state.converted = nullptr;
    }
    if (!byte_channels(state.window_pixels->format) && !state.converted)
        state.converted = SDL_CreateRGBSurfaceWithFormat(
            0, state.window_pixels->w, state.window_pixels->h, 32, SDL_PIXELFORMAT_XRGB8888);
    SDL_Surface *target = drawn_into(state);
    if (!target)
        return false;
    planned->format = target->format;
    planned->drawn = fit_picture(target->w, target->h);
    planned->shown = planned->drawn;
    return true;
}

SDL_Surface *take() {
    return surfaces ? drawn_into(*surfaces) : nullptr;
}

void send(const SDL_Rect *rects, int count) {
    if (!surfaces)
        return;
    WindowSurface &state = *surfaces;
    // What was drawn into the converted picture goes to the window's own first.
    if (state.converted) {
        for (int i = 0; i < count; ++i) {
            SDL_Rect rect = rects[i];
            SDL_BlitSurface(state.converted, &rect, state.window_pixels, &rect);
        }
    }
    SDL_UpdateWindowSurfaceRects(state.target_window, rects, count);
}

SDL_Surface *shown() {
    return surfaces ? surfaces->window_pixels : nullptr;
}

void forget_textures() {}
} // namespace

const CanvasBackend surface_canvas = {false, open, plan, take, send, shown, forget_textures, close};
