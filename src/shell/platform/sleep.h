#pragma once

// Waking on time for the frames' schedule: per platform (sleep_linux.cpp, sleep_windows.cpp,
// sleep_web.cpp). Within the shell.

#include <chrono>

// Asks the system to wake this process's sleeps on time rather than grouped with others'. By
// startup, once.
void wake_on_time();

// Whether sleeps here wake within a fraction of a millisecond of their moment. The browser's
// timers wake some milliseconds late: a frame there takes its events right after the send,
// since a second late wake in the frame would miss its slot. By the present.
bool sleeps_on_time();

// Sleeps until that moment on the steady clock. By the present, for each frame's slot, and by
// wait_ms.
void sleep_until(std::chrono::steady_clock::time_point moment);
