// No allegro.h here: <windows.h> defines BITMAP too.
#include "shell/platform/close_requests.h"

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

void start_close_requests() {
    // A GUI program has no console unless it was started from one (or given one): the handler
    // then just never runs.
    SetConsoleCtrlHandler(take_console_event, TRUE);
}
