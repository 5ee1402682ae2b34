#pragma once

#include <allegro.h>

#include <cstdint>

// The few values that every screen shares.

// The clock of every screen: +1 every 10 ms from start-up to the end of the process; a screen
// that times itself sets it to 0 after its loads. Worked out from the system's steady clock each
// time it is read, so that no thread wakes every 10 ms to count it; before the clock is
// started (start_tick_clock) it holds the value last set.
class TickCounter {
  public:
    operator int32_t() const;
    TickCounter &operator=(int32_t value);
};
extern TickCounter ticks;
constexpr int32_t ticks_per_second = 100;

// The 640x480 memory bitmap, at the display's colour depth, into which every frame is drawn.
// Created once by startup, never released.
extern BITMAP *backbuffer;
constexpr int screen_width = 640;
constexpr int screen_height = 480;

// Holds the path of the latest load (the loaders format into it).
constexpr int path_buffer_size = 64;
extern char path_buffer[path_buffer_size];
