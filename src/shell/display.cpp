#include "shell/display.h"

#include "shell/globals.h"

#include <allegro.h>

#include <chrono>
#include <thread>

namespace {
using Clock = std::chrono::steady_clock;

// One tick: frames never come closer together than this, so per-frame rules run at
// 100 frames a second at most.
constexpr auto min_frame_interval = std::chrono::milliseconds(10);

Clock::time_point last_present;

void wait_for_frame_slot() {
    std::this_thread::sleep_until(last_present + min_frame_interval);
}
} // namespace

void show_frame() {
    blit(backbuffer, screen, 0, 0, 0, 0, screen_width, screen_height);
    last_present = Clock::now();
}

void present_frame() {
    wait_for_frame_slot();
    show_frame();
}

void present_frame_on_retrace() {
    wait_for_frame_slot();
    vsync();
    show_frame();
}
