#include "shell/platform/sleep.h"

#include <emscripten.h>

void wake_on_time() {
    // The browser's timers are what they are.
}

bool sleeps_on_time() {
    return false;
}

void sleep_until(std::chrono::steady_clock::time_point moment) {
    // The page runs on the browser's one thread: a sleep that spins would freeze it, so the
    // game's loop gives the browser its turn (ASYNCIFY unwinds and resumes it) until then.
    const auto left = moment - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero())
        return;
    emscripten_sleep(
        static_cast<unsigned>(std::chrono::ceil<std::chrono::milliseconds>(left).count()));
}
