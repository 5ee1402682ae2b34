// The frames' schedule that the present keeps (its calls are declared in present.h).
#include "shell/draw/present.h"

#include "shell/clock.h"
#include "shell/platform/platform.h"

#include <algorithm>
#include <array>

namespace {
using Clock = std::chrono::steady_clock;

// A frame's events are taken this much earlier than its work needs, for a wake-up that comes
// late; and at least this much before its slot.
constexpr auto work_spare = std::chrono::microseconds(1000);
constexpr auto least_input_lead = std::chrono::microseconds(1500);
// The recent frames whose work sets how early the next frame's events are taken: a frame that
// takes longer is seen within a few frames, and one long frame is forgotten after a third of a
// second.
constexpr int recent_frames = 32;

struct Schedule {
    Clock::time_point slot; // of the last frame sent in its slot
    // The work of the recent frames, from taking their events to their picture made; a ring.
    std::array<Clock::duration, recent_frames> recent_work{};
    int next_work = 0;
    Clock::time_point events_taken_at;
    // The moment that this frame's events were due, when they were taken as late as its work
    // allows; none where sleeps do not keep time, or after a frame that was not sent in its slot.
    std::optional<Clock::time_point> events_due;
};
Schedule schedule;
} // namespace

Clock::time_point next_frame_slot(Clock::time_point last_slot, Clock::time_point now,
                                  Clock::time_point grid_origin) {
    const auto past = last_slot + frame_period / 2 - grid_origin;
    const auto periods = past / frame_period - (past % frame_period < past.zero() ? 1 : 0);
    return std::max(grid_origin + (periods + 1) * frame_period, now);
}

Clock::time_point input_moment(Clock::time_point next_slot, Clock::duration most_recent_work) {
    const Clock::duration lead =
        std::clamp<Clock::duration>(most_recent_work + work_spare, least_input_lead, frame_period);
    return next_slot - lead;
}

Clock::time_point send_moment(Clock::time_point slot, std::optional<Clock::time_point> events_due,
                              Clock::time_point events_taken, Clock::time_point made) {
    if (!events_due)
        return slot;
    return std::min(*events_due + (made - events_taken), slot);
}

void wait_for_slot() {
    const Clock::time_point now = Clock::now();
    schedule.recent_work[schedule.next_work] = now - schedule.events_taken_at;
    schedule.next_work = (schedule.next_work + 1) % recent_frames;
    schedule.slot = next_frame_slot(schedule.slot, now, tick_origin());
    const Clock::time_point send_at =
        send_moment(schedule.slot, schedule.events_due, schedule.events_taken_at, now);
    if (send_at > now)
        sleep_until(send_at);
}

std::optional<Clock::time_point> next_events_moment(bool sent_in_slot) {
    schedule.events_due.reset();
    if (sent_in_slot && sleeps_on_time()) {
        const Clock::duration most_work =
            *std::max_element(schedule.recent_work.begin(), schedule.recent_work.end());
        schedule.events_due = input_moment(schedule.slot + frame_period, most_work);
    }
    return schedule.events_due;
}

void note_events_taken() {
    schedule.events_taken_at = Clock::now();
}
