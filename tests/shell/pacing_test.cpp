#include "shell/draw/present.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <vector>

namespace {

using std::chrono::microseconds;

// Frames of the given work (drawing and presenting), each waiting for its slot, on a clock that
// wakes `overshoot` late from every sleep, the tick set as the first frame is made: the
// intervals between the frames' slots.
std::vector<microseconds> frame_intervals(const std::vector<microseconds> &work,
                                          microseconds overshoot) {
    std::chrono::steady_clock::time_point now{std::chrono::hours(1)};
    const std::chrono::steady_clock::time_point tick_set = now + work.front();
    std::chrono::steady_clock::time_point slot{};
    std::vector<microseconds> intervals;
    for (size_t frame = 0; frame < work.size(); ++frame) {
        now += work[frame];
        const auto next = next_frame_slot(slot, now, tick_set);
        if (frame > 0)
            intervals.push_back(std::chrono::duration_cast<microseconds>(next - slot));
        slot = next;
        now = (next > now ? next : now) + overshoot;
    }
    return intervals;
}

TEST(Pacing, FramesKeepAFixedScheduleAndNeverCatchUpInABurst) {
    const microseconds ms(1000);
    const struct {
        const char *what;
        std::vector<microseconds> work;
        microseconds overshoot;
        std::vector<microseconds> intervals;
    } cases[] = {
        {"shorter than a slot: the present's time does not add up",
         {3 * ms, 3 * ms, 3 * ms, 3 * ms},
         microseconds(400),
         {10 * ms, 10 * ms, 10 * ms}},
        {"as long as a slot", {10 * ms, 10 * ms, 10 * ms}, microseconds(0), {10 * ms, 10 * ms}},
        {"longer than a slot: at once, never sooner",
         {14 * ms, 14 * ms, 14 * ms},
         microseconds(0),
         {14 * ms, 14 * ms}},
        {"a stall of several slots, then back on the tick's grid, never within half a slot",
         {3 * ms, 3 * ms, 35 * ms, 3 * ms, 3 * ms},
         microseconds(200),
         {10 * ms, 35200 * microseconds(1), 14800 * microseconds(1), 10 * ms}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(frame_intervals(c.work, c.overshoot), c.intervals) << c.what;
}

// Frames drawn right after the last one was sent, as in the browser, where a sleep wakes up to a
// millisecond late: the ticks that each frame's drawing reads. Each reads one more than the
// one before, also after a stall that left the frames' phase just short of a tick.
TEST(Pacing, EachFrameSeesOneTickMoreAfterAStallAsBefore) {
    using Clock = std::chrono::steady_clock;
    const microseconds ms(1000);
    const microseconds send(500);
    const microseconds overshoots[] = {microseconds(100), microseconds(900)};
    const struct {
        const char *what;
        microseconds stall;
    } cases[] = {
        {"no stall", 2 * ms},
        {"a stall that ends on a tick", 30 * ms},
        {"a stall that ends just before a tick", 37500 * microseconds(1)},
        {"a stall that ends just after a tick", 38500 * microseconds(1)},
    };
    for (const auto &c : cases) {
        const Clock::time_point tick_set{std::chrono::hours(1)};
        Clock::time_point drawn = tick_set + send;
        Clock::time_point slot = tick_set;
        std::vector<long> seen;
        for (int frame = 0; frame < 16; ++frame) {
            seen.push_back(static_cast<long>((drawn - tick_set) / std::chrono::milliseconds(10)));
            const Clock::time_point made = drawn + (frame == 4 ? c.stall : 2 * ms);
            slot = next_frame_slot(slot, made, tick_set);
            drawn = std::max(slot, made) + overshoots[frame % 2] + send;
        }
        // From the second frame after the stall on.
        for (size_t frame = 7; frame < seen.size(); ++frame)
            EXPECT_EQ(seen[frame], seen[frame - 1] + 1) << c.what << ", frame " << frame;
    }
}

// The next frame's events are taken as late as its work allows: its slot less the recent
// frames' longest work and a millisecond to spare, at least 1.5 ms before the slot, and never
// before the slot it follows.
TEST(Pacing, EventsAreTakenAsLateAsTheFramesWorkAllows) {
    const std::chrono::steady_clock::time_point slot{std::chrono::seconds(100)};
    const microseconds ms(1000);
    const struct {
        const char *what;
        microseconds most_work;
        microseconds before_slot;
    } cases[] = {
        {"no work yet", microseconds(0), microseconds(1500)},
        {"a light frame: at least 1.5 ms ahead", microseconds(300), microseconds(1500)},
        {"work and its spare", 2 * ms, 3 * ms},
        {"a heavy frame", microseconds(7200), microseconds(8200)},
        {"work as long as a slot: at once after the send", 10 * ms, 10 * ms},
        {"a stall: still no sooner than the slot before", 250 * ms, 10 * ms},
    };
    for (const auto &c : cases)
        EXPECT_EQ(slot - input_moment(slot, c.most_work), c.before_slot) << c.what;
}

// A frame goes out as soon as it is made from events taken when due, in its slot otherwise, and
// one whose events a press took early as late as it would have gone from events taken when due.
TEST(Pacing, AFrameMadeFromEventsTakenWhenDueGoesOutOnceMade) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point slot{std::chrono::seconds(100)};
    const microseconds ms(1000);
    const struct {
        const char *what;
        bool due;                 // the events had a due moment: 1.5 ms before the slot
        microseconds taken_after; // when they were taken, after that moment
        microseconds work;        // from taking them to the frame made
        microseconds before_slot; // when the frame goes out
    } cases[] = {
        {"taken at once: in the slot", false, microseconds(0), microseconds(300), microseconds(0)},
        {"taken when due: once made", true, microseconds(0), microseconds(300), microseconds(1200)},
        {"woken late: once made", true, microseconds(700), microseconds(300), microseconds(500)},
        {"a press 4 ms early: as from events taken when due", true, -4 * ms, microseconds(300),
         microseconds(1200)},
        {"a press, and work past the slot: once made", true, -4 * ms, 6 * ms,
         -(500 * microseconds(1))},
    };
    for (const auto &c : cases) {
        const Clock::time_point due = slot - microseconds(1500);
        const Clock::time_point taken = due + c.taken_after;
        const Clock::time_point made = taken + c.work;
        const std::optional<Clock::time_point> events_due =
            c.due ? std::optional<Clock::time_point>(due) : std::nullopt;
        const Clock::time_point sent = std::max(made, send_moment(slot, events_due, taken, made));
        EXPECT_EQ(slot - sent, c.before_slot) << c.what;
    }
}

} // namespace
