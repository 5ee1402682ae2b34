#pragma once

#include "game/fleet.h"
#include "shell/globals.h"

#include <allegro.h>

// Small fixtures shared by the game's tests.

// A cleared 640x480 memory bitmap standing in for backbuffer while it lives.
class MemoryBackbuffer {
  public:
    MemoryBackbuffer() : bitmap_(create_bitmap(screen_width, screen_height)) {
        clear_to_color(bitmap_, 0);
        backbuffer = bitmap_;
    }
    ~MemoryBackbuffer() {
        backbuffer = nullptr;
        destroy_bitmap(bitmap_);
    }
    MemoryBackbuffer(const MemoryBackbuffer &) = delete;
    MemoryBackbuffer &operator=(const MemoryBackbuffer &) = delete;

  private:
    BITMAP *bitmap_;
};

// A UFO as spawn_ufo leaves it, at a chosen place and size; its sprite is solid `colour`.
inline Ufo *make_ufo(int x, int y, int w, int h, int colour = 0) {
    Ufo *ufo = new Ufo{};
    ufo->sprite = create_bitmap(w, h);
    clear_to_color(ufo->sprite, colour);
    ufo->x = x;
    ufo->y = y;
    ufo->target_x = x;
    ufo->target_y = y;
    ufo->points = 100;
    return ufo;
}
