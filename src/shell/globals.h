#pragma once

#include <allegro.h>

#include <atomic>
#include <cstdint>

// The few values that every screen shares.

// The clock of every screen: +1 every 10 ms by tick_handler on the timer thread, from start-up
// to the end of the process; a screen that times itself sets it to 0 after its loads.
extern std::atomic<int32_t> ticks;
constexpr int32_t ticks_per_second = 100;

// The 640x480 memory bitmap, at the display's colour depth, into which every frame is drawn.
// Created once by startup, never released.
extern BITMAP *backbuffer;
constexpr int screen_width = 640;
constexpr int screen_height = 480;

// Holds the path of the latest load (the loaders format into it).
constexpr int path_buffer_size = 64;
extern char path_buffer[path_buffer_size];
