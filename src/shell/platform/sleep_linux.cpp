#include "shell/platform/sleep.h"

#include <sys/prctl.h>
#include <time.h>

#include <cerrno>

void wake_on_time() {
    // Frames wake this thread on their slot: the kernel would otherwise let a wake-up be up to
    // 50 us late, to group it with others.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
}

bool sleeps_on_time() {
    return true;
}

void sleep_until(std::chrono::steady_clock::time_point moment) {
    // Until that moment on the steady clock itself, not for a span worked out before sleeping.
    const auto since_epoch = moment.time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since_epoch);
    timespec until{};
    until.tv_sec = seconds.count();
    until.tv_nsec =
        std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch - seconds).count();
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
}
