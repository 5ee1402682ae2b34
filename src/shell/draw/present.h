#pragma once

#include "shell/draw/pacing.h"

#include <chrono>
#include <functional>

// The one way a frame reaches the display: sends backbuffer to the window for the next slot of
// a fixed schedule, one tick (10 ms) apart; then takes the desktop's events for the next frame
// as late as that frame's work allows (or at once on a press), so that what it shows is as
// fresh as can be. A frame made from events taken that late goes out as soon as it is made, just
// before its slot; any other sleeps until the slot. Every frame of every screen.
void present_frame();
// The same for a frame that the screen knows to be the one it presented last (backbuffer
// untouched since): nothing to compare or send. When nothing but input can change the next
// frame before `longest_wait` (more than one slot), it waits that long or until the desktop
// sends an event (a key, the mouse, a window change), whichever comes first.
void present_same_frame(std::chrono::milliseconds longest_wait = frame_period);
// The same, asking for the display's retrace (the intro's two phases); the window's picture
// has none to wait for, so the frame goes out as present_frame sends it.
void present_frame_on_retrace();
// The sending itself, at once, without the slot's wait: by the frame benchmarks and tests.
void show_frame();

// Called after every present, once the frame is in the window and the events are taken; empty
// for none. Tests watch the window with it.
void watch_presents(std::function<void()> watcher);
