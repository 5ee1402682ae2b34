#pragma once

// Shows a message in a message box above the game and ends the process with `status` through
// the normal exit. printf-style.
[[noreturn]] void fatal_error(int status, const char *format, ...)
    __attribute__((format(printf, 2, 3)));
