/*
 * Holds a screen's name until a frame is presented, then writes it by the path that message boxes
 * and the exit take at once: to the platform first, then to the log if one is open.
 */
#include "shell/screen_log.h"

#include "shell/platform/platform.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
const auto program_start = std::chrono::steady_clock::now();
// Only the pointer is kept: the string must last until the next frame, and a second name before
// then replaces the first.
const char *pending_name = nullptr;
// The log, opened at its first line; null where none is asked for.
std::FILE *log_file = nullptr;
// Set before the open is tried, so a failed one is not repeated.
bool log_looked_for = false;

std::FILE *screen_log() {
    if (!log_looked_for) {
        log_looked_for = true;
        const char *path = std::getenv("ZODI_SCREEN_LOG");
        if (path && std::strcmp(path, "-") == 0)
            log_file = stderr;
        else if (path && path[0] != '\0')
            log_file = std::fopen(path, "a");
    }
    return log_file;
}

void write_name(const char *name, int status, bool with_status) {
    show_screen_name(name, status);
    std::FILE *log = screen_log();
    if (!log)
        return;
    const auto since_start = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - program_start);
    if (with_status)
        std::fprintf(log, "%s %d\n", name, status);
    else
        std::fprintf(log, "%s %lld\n", name, static_cast<long long>(since_start.count()));
    // Each line as it happens: a reader polls the file while the game runs.
    std::fflush(log);
}
} // namespace

void name_next_screen(const char *name) {
    pending_name = name;
}

void frame_shown() {
    if (!pending_name)
        return;
    write_name(pending_name, 0, false);
    pending_name = nullptr;
}

void name_message_screen() {
    // A name still waiting is dropped, or a later frame would log it after the message.
    pending_name = nullptr;
    write_name("message", 0, false);
}

void name_exit(int status) {
    write_name("exit", status, true);
}
