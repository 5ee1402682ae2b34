/*
 * Ends the process on a failure it cannot go on from, after showing the formatted reason.
 */
#include "shell/errors.h"

#include "shell/platform/window.h"
#include "shell/screen_log.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace {
constexpr int message_size = 512;
bool already_failing = false; // a failure while reporting one must not recurse
} // namespace

void fatal_error(int status, const char *format, ...) {
    if (!already_failing) {
        // Set before the message is shown, so that a nested call skips straight to the exit.
        already_failing = true;
        char message[message_size];
        va_list args;
        va_start(args, format);
        std::vsnprintf(message, sizeof message, format, args);
        va_end(args);
        show_message(message);
    }
    name_exit(status);
    std::exit(status);
}
