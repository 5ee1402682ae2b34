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

    // Whether the window shows exactly `frame` (640x480, 16 bits), pixel for pixel; the first
    // pixel that differs in `where` ("x,y") when it does not.
    bool shows(BITMAP *frame, std::string *where = nullptr) const {
        SDL_Surface *surface = window_surface();
        if (!surface || surface->w != frame->w || surface->h != frame->h)
            return false;
        if (window_pixel_of_.empty()) {
            window_pixel_of_.resize(65536);
            for (int pixel = 0; pixel < 65536; ++pixel)
                window_pixel_of_[pixel] =
                    SDL_MapRGB(surface->format, getr16(pixel), getg16(pixel), getb16(pixel));
        }
        for (int y = 0; y < frame->h; ++y) {
            const auto *row = reinterpret_cast<const uint16_t *>(frame->line[y]);
            for (int x = 0; x < frame->w; ++x) {
                if (raw(x, y) != window_pixel_of_[row[x]]) {
                    if (where)
                        *where = std::to_string(x) + "," + std::to_string(y);
                    return false;
                }
            }
        }
        return true;
    }

    // Paints one pixel of the window behind the present's back.
    void paint(int x, int y, int colour) const {
        const Uint32 value =
            SDL_MapRGB(window_surface()->format, getr(colour), getg(colour), getb(colour));
        std::memcpy(address(x, y), &value, sizeof value);
    }

  private:
    mutable std::vector<Uint32> window_pixel_of_;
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
