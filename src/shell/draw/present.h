#pragma once

#include <chrono>
#include <functional>
#include <optional>

// The one way a frame reaches the window, and its schedule: each frame out in its slot, and the
// next frame's events taken as late as its work allows (at once on a press), to show them fresh.

// Frames go out one tick apart, so that per-frame rules run 100 times a second.
constexpr std::chrono::milliseconds frame_period{10};

// Sends backbuffer to the window in its slot, then takes the next frame's events. Every frame.
void present_frame();
// For a frame known to be the last presented: nothing sent; waits for an event or `longest_wait`.
void present_same_frame(std::chrono::milliseconds longest_wait = frame_period);
// As present_frame: a window has no retrace to wait for (the intro's two phases ask for one).
void present_frame_on_retrace();
// The sending alone, at once, without the slot: for the frame benchmarks and tests.
void show_frame();
// Called after every present, the frame shown and the events taken; empty for none. For tests.
void watch_presents(std::function<void()> watcher);

// The schedule's rules (pacing.cpp), plain functions of time.
using SteadyTime = std::chrono::steady_clock::time_point;
// The slot of the tick's grid (from `grid_origin`) more than half a period after the last, so that
// each frame sees one tick more; one already past goes at once (no burst).
SteadyTime next_frame_slot(SteadyTime last_slot, SteadyTime now, SteadyTime grid_origin);
// The events for the frame due at `next_slot`: before it by the recent frames' most work and a
// spare, never later than a little before the slot nor sooner than the slot before.
SteadyTime input_moment(SteadyTime next_slot, std::chrono::steady_clock::duration most_recent_work);
// From events taken when due, a frame goes out once made; from events a press took early, when it
// would have from events taken when due, so that frames stay evenly apart; else in its slot.
SteadyTime send_moment(SteadyTime slot, std::optional<SteadyTime> events_due,
                       SteadyTime events_taken, SteadyTime made);

// The schedule kept (pacing.cpp), by the present: the picture made, wait for its moment; when the
// next events are due (none: at once); they are taken, and the next frame's work counts from now.
void wait_for_slot();
std::optional<SteadyTime> next_events_moment(bool sent_in_slot);
void note_events_taken();
