#include "shell/clock.h"

#include "shell/desktop.h"
#include "shell/globals.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace {
using Clock = std::chrono::steady_clock;

constexpr auto tick_period = std::chrono::milliseconds(10);
// While waiting, the desktop's events are taken at least this often.
constexpr auto event_interval = std::chrono::milliseconds(5);

// The timer callback: counts, nothing else.
void tick_handler() {
    ticks.fetch_add(1, std::memory_order_relaxed);
}

// Each tick is due a fixed period after the one before, so that late wake-ups do not add up.
void run_tick_clock() {
    auto due = Clock::now() + tick_period;
    for (;;) {
        std::this_thread::sleep_until(due);
        tick_handler();
        due += tick_period;
    }
}
} // namespace

void start_tick_clock() {
    std::thread(run_tick_clock).detach();
}

void wait_ms(int ms) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        pump_events();
        const auto now = Clock::now();
        if (quit_requested() || now >= end)
            return;
        std::this_thread::sleep_for(std::min<Clock::duration>(end - now, event_interval));
    }
}
