#pragma once

// The frames' schedule: each frame goes out in its slot, one tick (10 ms) apart, and its events
// are taken as late as its work allows, so that what it shows is as fresh as can be. The rules
// are plain functions of time; the present keeps the schedule with the calls below. Within draw/.

#include <chrono>
#include <optional>

// Frames go out one tick apart, so that per-frame rules run 100 times a second.
constexpr std::chrono::milliseconds frame_period{10};

// When the next frame goes out: in a slot of the grid that starts at `grid_origin`, one period
// apart (the tick's own: the moment from which ticks counts), the first that lies more than
// half a period after the last frame's slot; counted from the grid (not from when a present
// ended), so that the time a present takes does not add up. Each frame then sees one tick more
// than the one before, however the two clocks' phases fell. When that slot has passed (a frame
// took longer than its slot, or the process stalled) the frame goes at once, and the next one
// goes back to the grid: late frames are not made up by a burst.
std::chrono::steady_clock::time_point
next_frame_slot(std::chrono::steady_clock::time_point last_slot,
                std::chrono::steady_clock::time_point now,
                std::chrono::steady_clock::time_point grid_origin);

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

// The frame's picture is made: notes its work and waits until it is to go out. By the canvas,
// between making the picture and sending it, for a frame sent in its slot.
void wait_for_slot();
// When the next frame's events are to be taken: after a frame sent in its slot to a window, as
// late as its work allows (where sleeps keep time); otherwise none, at once. By the present.
std::optional<std::chrono::steady_clock::time_point> next_events_moment(bool sent_in_slot);
// The next frame's events are taken: its work counts from now. By the present.
void note_events_taken();
