#include "shell/draw/present.h"

#include "shell/draw/layers.h"
#include "shell/draw/tiles.h"
#include "shell/globals.h"
#include "shell/platform/canvas.h"
#include "shell/platform/input.h"
#include "shell/platform/platform.h"
#include "shell/platform/quit.h"
#include "shell/platform/window.h"
#include "shell/screen_log.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <optional>
#include <utility>
#include <vector>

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

// The slot of the last frame presented.
Clock::time_point frame_slot;
// The work of the recent frames, from taking their events to their picture made; a ring.
std::array<Clock::duration, recent_frames> recent_work{};
int next_work = 0;
Clock::time_point events_taken_at;
// The moment that this frame's events were due, when they were taken as late as its work
// allows; none where sleeps do not keep time, or after a frame that was not sent in its slot.
std::optional<Clock::time_point> events_due;
std::function<void()> present_watcher;
std::vector<SDL_Rect> changed_rects; // of this frame, against the one presented last

void wait_for_frame_slot() {
    const Clock::time_point now = Clock::now();
    const Clock::duration work = now - events_taken_at;
    recent_work[next_work] = work;
    next_work = (next_work + 1) % recent_frames;
    frame_slot = next_frame_slot(frame_slot, now);
    const Clock::time_point send_at = send_moment(frame_slot, events_due, events_taken_at, now);
    if (send_at > now)
        sleep_until(send_at);
}

void presented() {
    if (present_watcher)
        present_watcher();
}

// The desktop's events for the next frame to read, taken at once or, after a frame sent in its
// slot to a window, as late as the next frame's work allows (where sleeps keep time); a window
// that changed meanwhile shows the last frame again at once.
void take_events(bool after_slot) {
    let_go_of_short_presses();
    events_due.reset();
    if (after_slot && game_window() && sleeps_on_time()) {
        const Clock::duration most_work = *std::max_element(recent_work.begin(), recent_work.end());
        events_due = input_moment(frame_slot + frame_period, most_work);
        take_events_until(*events_due);
    } else {
        pump_events();
    }
    repaint_changed_window();
    events_taken_at = Clock::now();
}

// The window's picture of backbuffer, made where it differs from the frame presented last: only
// the tiles in `candidates` may (null: any may).
void prepare_frame(const TileMask *candidates) {
    const TileMask changed =
        changed_tiles(backbuffer, presented_frame(), candidates ? *candidates : all_tiles());
    changed_rects.clear();
    for_each_tile_run(changed, [](int x, int y, int width, int height) {
        changed_rects.push_back({x, y, width, height});
    });
    prepare_picture(backbuffer, changed_rects.data(), static_cast<int>(changed_rects.size()));
}

// The window's picture is made before the slot, from events taken as late as its work allows,
// and sent as soon as it is made (the frames' work varies by a fraction of a millisecond); where
// the events were taken at once, it waits for its slot. The next frame's events are taken after
// the send.
// Once the player has asked to close, nothing waits and nothing is shown: what is left of a
// screen (the intro's closing effect, the last frames of a game) runs through at once.
void send_frame(bool in_slot) {
    const TileMask *changed = close_frame();
    const bool sent_in_slot = in_slot && !quit_requested();
    if (!quit_requested()) {
        prepare_frame(changed);
        if (in_slot)
            wait_for_frame_slot();
        send_picture();
        frame_shown();
    }
    frame_presented();
    take_events(sent_in_slot);
    presented();
}
} // namespace

std::chrono::steady_clock::time_point
next_frame_slot(std::chrono::steady_clock::time_point last_slot,
                std::chrono::steady_clock::time_point now) {
    const auto slot = last_slot + frame_period;
    return slot < now ? now : slot;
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

void show_frame() {
    send_frame(false);
}

void present_frame() {
    send_frame(true);
}

void present_frame_on_retrace() {
    // A window's picture has no retrace to wait for: the intro's frames go out like any other.
    send_frame(true);
}

void present_same_frame(std::chrono::milliseconds longest_wait) {
    // Nothing to send: one wait for an event or the end of the wait, whichever comes first.
    // The next frame sent keeps to its slot. A press released within its pump has its release
    // already: the next frame sees it at once, as it sees a slower one's.
    if (game_window() && longest_wait.count() > 0 && !short_presses_held())
        SDL_WaitEventTimeout(nullptr, static_cast<int>(longest_wait.count()));
    take_events(false);
    presented();
}

void watch_presents(std::function<void()> watcher) {
    present_watcher = std::move(watcher);
}
