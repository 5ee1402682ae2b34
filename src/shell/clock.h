#pragma once

#include <chrono>

// Starts the tick: from now on ticks grows by 1 every 10 ms, for the rest of the process.
// Called once, by startup.
void start_tick_clock();

// The moment from which ticks counts its 10 ms periods: when a screen last set it, or when the
// tick started. By the frames' schedule, which keeps its slots on the same grid.
std::chrono::steady_clock::time_point tick_origin();

// Waits ms milliseconds while the desktop's events go on being taken; returns at once once the
// player has closed the window. In place of the game library's rest: by the intro, the end of a
// game and the music's fade.
void wait_ms(int ms);
