#pragma once

#include <chrono>
#include <functional>
#include <optional>

// Frames go out one tick apart, so that per-frame rules run 100 times a second.
constexpr std::chrono::milliseconds frame_period{10};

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

// When the next frame goes out: one period after the last frame's slot, counted from that slot
// (not from when its present ended), so that the time a present takes does not add up. When
// that moment has passed (a frame took longer than its slot, or the process stalled) the frame
// goes at once and the schedule starts again from there: late frames are not made up by a
// burst.
std::chrono::steady_clock::time_point
next_frame_slot(std::chrono::steady_clock::time_point last_slot,
                std::chrono::steady_clock::time_point now);

// When the events for the frame due in `next_slot` are taken: before the slot by the most that
// the recent frames' work took, from their events to their picture made (`most_recent_work`),
// with a spare, and never later than a little before the slot nor sooner than the slot before.
std::chrono::steady_clock::time_point
input_moment(std::chrono::steady_clock::time_point next_slot,
             std::chrono::steady_clock::duration most_recent_work);

// When a frame made at `made` goes out, its slot being `slot`. A frame made from events taken
// when they were due (`events_due`, from input_moment) goes out as soon as it is made, a little
// before its slot, rather than waking once more for the slot itself; one whose events were taken
// sooner, a press having ended their wait, goes out when it would have from events taken when
// due, so that the frames stay evenly apart. Without a due moment (the events were taken at
// once), in the slot.
std::chrono::steady_clock::time_point
send_moment(std::chrono::steady_clock::time_point slot,
            std::optional<std::chrono::steady_clock::time_point> events_due,
            std::chrono::steady_clock::time_point events_taken,
            std::chrono::steady_clock::time_point made);

// Called after every present, once the frame is in the window and the events are taken; empty
// for none. Tests watch the window with it.
void watch_presents(std::function<void()> watcher);
