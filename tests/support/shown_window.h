#pragma once

#include "shell/desktop.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdint>
#include <cstring>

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
