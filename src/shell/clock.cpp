/*
 * Computes the tick count on demand from a steady clock: the value last assigned plus the whole
 * periods elapsed since. Assigning a value therefore also moves the origin of the periods. Waiting
 * alternates event handling and repaints with short sleeps.
 */
#include "shell/clock.h"

#include "shell/draw/frame_record.h"
#include "shell/globals.h"
#include "shell/platform/canvas.h"
#include "shell/platform/input.h"
#include "shell/platform/platform.h"
#include "shell/quit.h"

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace {
using Clock = std::chrono::steady_clock;

constexpr auto tick_period = std::chrono::milliseconds(10);
// While waiting, the desktop's events are taken at least this often.
constexpr auto event_interval = std::chrono::milliseconds(5);

bool tick_clock_running = false;
int32_t ticks_when_set = 0; // the value last given to ticks
Clock::time_point set_at;   // and when
} // namespace

TickCounter::operator int32_t() const {
    if (!tick_clock_running)
        return ticks_when_set;
    // The division drops an unfinished period: 25 ms after ticks is set to 0, it reads 2.
    return ticks_when_set + static_cast<int32_t>((Clock::now() - set_at) / tick_period);
}

TickCounter &TickCounter::operator=(int32_t value) {
    ticks_when_set = value;
    set_at = Clock::now();
    return *this;
}

void start_tick_clock() {
    // Keeps time before the start out of the count; a value assigned earlier stays.
    set_at = Clock::now();
    tick_clock_running = true;
}

Clock::time_point tick_origin() {
    return set_at;
}

void wait_ms(int ms) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        pump_events();
        repaint_changed_window(shown_frame_pixels());
        const auto now = Clock::now();
        if (quit_requested() || now >= end)
            return;
        // With 3 ms left it asks for 3, not 5.
        sleep_until(now + std::min<Clock::duration>(end - now, event_interval));
    }
}
