#include "shell/draw/present.h"

#include "shell/draw/layers.h"
#include "shell/platform/canvas.h"
#include "shell/platform/input.h"
#include "shell/platform/sleep.h"
#include "shell/platform/window.h"

#include <SDL.h>

#include <utility>

namespace {
using Clock = std::chrono::steady_clock;

// The slot of the last frame presented.
Clock::time_point frame_slot;
std::function<void()> present_watcher;

void wait_for_frame_slot() {
    frame_slot = next_frame_slot(frame_slot, Clock::now());
    sleep_until(frame_slot);
}

void presented() {
    if (present_watcher)
        present_watcher();
}

// The window's picture is made before the slot, so that what goes out in the slot is only the
// send: how long making it takes, which varies from frame to frame, does not move the frame on
// screen. The desktop's events are taken after it, for the next frame to read.
// Once the player has asked to close, nothing waits and nothing is shown: what is left of a
// screen (the intro's closing effect, the last frames of a game) runs through at once.
void send_frame(bool in_slot) {
    const TileMask *changed = close_frame();
    if (!quit_requested()) {
        prepare_picture(changed);
        if (in_slot)
            wait_for_frame_slot();
        send_picture();
    }
    frame_presented();
    let_go_of_short_presses();
    pump_events();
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
    // The next frame sent keeps to its slot.
    if (game_window() && longest_wait.count() > 0)
        SDL_WaitEventTimeout(nullptr, static_cast<int>(longest_wait.count()));
    let_go_of_short_presses();
    pump_events();
    presented();
}

void watch_presents(std::function<void()> watcher) {
    present_watcher = std::move(watcher);
}
