#pragma once

// Starts the tick: +1 to ticks every 10 ms, on a thread of its own, for the rest of the
// process. Called once, by startup.
void start_tick_clock();

// Waits ms milliseconds while the desktop's events go on being taken; returns at once once the
// player has closed the window. In place of the game library's rest: by the intro, the end of a
// game and the music's fade.
void wait_ms(int ms);
