#include "shell/draw/present.h"

#include "shell/draw/layers.h"
#include "shell/draw/tiles.h"
#include "shell/globals.h"
#include "shell/platform/canvas.h"
#include "shell/platform/input.h"
#include "shell/platform/quit.h"
#include "shell/platform/sleep.h"
#include "shell/platform/window.h"

#include <SDL.h>

#include <utility>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;

// The slot of the last frame presented.
Clock::time_point frame_slot;
std::function<void()> present_watcher;
std::vector<SDL_Rect> changed_rects; // of this frame, against the one presented last

void wait_for_frame_slot() {
    frame_slot = next_frame_slot(frame_slot, Clock::now());
    sleep_until(frame_slot);
}

void presented() {
    if (present_watcher)
        present_watcher();
}

// The desktop's events for the next frame to read; a window that changed meanwhile shows the
// last frame again at once.
void take_events() {
    let_go_of_short_presses();
    pump_events();
    repaint_changed_window();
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

// The window's picture is made before the slot, so that what goes out in the slot is only the
// send: how long making it takes, which varies from frame to frame, does not move the frame on
// screen. The desktop's events are taken after it, for the next frame to read.
// Once the player has asked to close, nothing waits and nothing is shown: what is left of a
// screen (the intro's closing effect, the last frames of a game) runs through at once.
void send_frame(bool in_slot) {
    const TileMask *changed = close_frame();
    if (!quit_requested()) {
        prepare_frame(changed);
        if (in_slot)
            wait_for_frame_slot();
        send_picture();
    }
    frame_presented();
    take_events();
    presented();
}
} // namespace

std::chrono::steady_clock::time_point
next_frame_slot(std::chrono::steady_clock::time_point last_slot,
                std::chrono::steady_clock::time_point now) {
    const auto slot = last_slot + frame_period;
    return slot < now ? now : slot;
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
    take_events();
    presented();
}

void watch_presents(std::function<void()> watcher) {
    present_watcher = std::move(watcher);
}
