#pragma once

// Starts the tick: from now on ticks grows by 1 every 10 ms, for the rest of the process.
// Called once, by startup.
void start_tick_clock();

// Waits ms milliseconds while the desktop's events go on being taken; returns at once once the
// player has closed the window. In place of the game library's rest: by the intro, the end of a
// game and the music's fade.
void wait_ms(int ms);
