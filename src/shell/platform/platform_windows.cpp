// Windows: the console's close events, its timers and its dialogs; the rest is SDL's own way
// (platform_sdl.cpp).
// No allegro.h here: <windows.h> defines BITMAP too.
#include "shell/platform/platform.h"

#include <SDL.h>

#include <windows.h>

#include <timeapi.h>

// Close requests: the console's control events.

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

// Waking on time.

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

// The screen's name.

// Only the page has a document to name the screen in.
void show_screen_name(const char *, int) {}

// Full screen.

// SDL's full-screen request serves (Windows).
bool prepare_fullscreen(SDL_Window *) {
    return false;
}

// Message boxes.

namespace {
// The dialog class of Windows' message boxes, SDL's among them.
constexpr const char *dialog_class = "#32770";

BOOL CALLBACK close_if_our_dialog(HWND window, LPARAM) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    char class_name[16] = {};
    if (process == GetCurrentProcessId() && GetClassNameA(window, class_name, sizeof class_name) &&
        lstrcmpA(class_name, dialog_class) == 0)
        PostMessageA(window, WM_CLOSE, 0, 0);
    return TRUE;
}
} // namespace

void show_message_box(const char *title, const char *text) {
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, text, nullptr);
}

void close_message_box_now() {
    // SDL's box is a dialog of the game's own process, run by the main thread.
    EnumWindows(close_if_our_dialog, 0);
}
