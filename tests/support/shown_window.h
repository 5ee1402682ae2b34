#pragma once

#include "shell/platform/canvas.h"
#include "shell/platform/window.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Whether `surface` (32 bits a pixel) shows exactly `frame` (640x480, 16 bits), pixel for pixel;
// the first pixel that differs in `where` ("x,y") when it does not.
inline bool surface_shows(SDL_Surface *surface, BITMAP *frame, std::string *where = nullptr) {
    if (!surface || surface->w != frame->w || surface->h != frame->h)
        return false;
    static Uint32 table_format = SDL_PIXELFORMAT_UNKNOWN;
    static std::vector<Uint32> surface_pixel_of(65536);
    if (table_format != surface->format->format) {
        for (int pixel = 0; pixel < 65536; ++pixel)
            surface_pixel_of[pixel] =
                SDL_MapRGB(surface->format, getr16(pixel), getg16(pixel), getb16(pixel));
        table_format = surface->format->format;
    }
    for (int y = 0; y < frame->h; ++y) {
        const auto *row = reinterpret_cast<const uint16_t *>(frame->line[y]);
        const auto *shown = reinterpret_cast<const Uint32 *>(
            static_cast<const unsigned char *>(surface->pixels) + y * surface->pitch);
        for (int x = 0; x < frame->w; ++x) {
            if (shown[x] != surface_pixel_of[row[x]]) {
                if (where)
                    *where = std::to_string(x) + "," + std::to_string(y);
                return false;
            }
        }
    }
    return true;
}

// The game's window on SDL's dummy video driver, in place of a display: 640x480, so that a
// test reads back what the present showed, pixel for pixel.
class ShownWindow {
  public:
    ShownWindow() {
        SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
        EXPECT_TRUE(open_display(DisplayRequest::safe)) << SDL_GetError();
    }

    // The window's pixel at (x, y), as the 16-bit colour it shows.
    int pixel(int x, int y) const {
        Uint8 red = 0;
        Uint8 green = 0;
        Uint8 blue = 0;
        SDL_GetRGB(raw(x, y), window_surface()->format, &red, &green, &blue);
        return makecol(red, green, blue);
    }

    // Whether the window shows exactly `frame`; see surface_shows.
    bool shows(BITMAP *frame, std::string *where = nullptr) const {
        return surface_shows(window_surface(), frame, where);
    }

    // Paints one pixel of the window behind the present's back.
    void paint(int x, int y, int colour) const {
        const Uint32 value =
            SDL_MapRGB(window_surface()->format, getr(colour), getg(colour), getb(colour));
        std::memcpy(address(x, y), &value, sizeof value);
    }

  private:
    unsigned char *address(int x, int y) const {
        SDL_Surface *surface = window_surface();
        return static_cast<unsigned char *>(surface->pixels) + y * surface->pitch +
               x * surface->format->BytesPerPixel;
    }
    Uint32 raw(int x, int y) const {
        Uint32 value = 0;
        std::memcpy(&value, address(x, y), sizeof value);
        return value;
    }
};
