#include "shell/platform/sleep.h"

#include <windows.h>

#include <timeapi.h>

namespace {
using Clock = std::chrono::steady_clock;
using TimerUnits = std::chrono::duration<LONGLONG, std::ratio<1, 10000000>>; // 100 ns

// CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, newer than mingw-w64's headers here.
constexpr DWORD high_resolution_timer = 0x2;

// A timer of the high-resolution kind (Windows 10 1803 on) keeps to well under a millisecond;
// null where there is none, and Sleep at the 1 ms period that wake_on_time asks for serves.
HANDLE frame_timer() {
    static const HANDLE timer =
        CreateWaitableTimerExW(nullptr, nullptr, high_resolution_timer, TIMER_ALL_ACCESS);
    return timer;
}
} // namespace

void wake_on_time() {
    // Sleep, SDL's event waits and the fallback here otherwise wake on the 15.6 ms system tick.
    timeBeginPeriod(1);
}

bool sleeps_on_time() {
    return true;
}

void sleep_until(Clock::time_point moment) {
    const auto left = moment - Clock::now();
    if (left <= Clock::duration::zero())
        return;
    const HANDLE timer = frame_timer();
    if (timer) {
        // A negative due time is relative.
        LARGE_INTEGER due;
        due.QuadPart = -std::chrono::ceil<TimerUnits>(left).count();
        if (SetWaitableTimerEx(timer, &due, 0, nullptr, nullptr, nullptr, 0)) {
            WaitForSingleObject(timer, INFINITE);
            return;
        }
    }
    Sleep(static_cast<DWORD>(std::chrono::ceil<std::chrono::milliseconds>(left).count()));
}
