#pragma once

// Shows a message in the game library's message box and ends the process with `status`
// through the normal exit, so the display is given back. printf-style.
[[noreturn]] void fatal_error(int status, const char *format, ...)
    __attribute__((format(printf, 2, 3)));
