// No allegro.h here: <windows.h> defines BITMAP too.
#include "shell/platform/close_requests.h"

#include "shell/platform/input.h"

#include <SDL.h>

#include <windows.h>

namespace {
// Windows calls this on a thread of its own for Ctrl+C, Ctrl+Break, and the console's closing,
// the user's logging off or the system's shutting down.
BOOL WINAPI take_console_event(DWORD event) {
    take_close_request();
    // For these the process ends when this returns: the game ends itself meanwhile (Windows
    // ends it anyway after a few seconds).
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT)
        Sleep(INFINITE);
    return TRUE;
}
} // namespace

void start_close_signals() {
    // SDL's own handlers are for POSIX signals, which Windows programs do not get.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // A GUI program has no console unless it was started from one (or given one): the handler
    // then just never runs.
    SetConsoleCtrlHandler(take_console_event, TRUE);
}
