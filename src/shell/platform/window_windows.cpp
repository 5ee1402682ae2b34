// No allegro.h here: <windows.h> defines BITMAP too.
#include "shell/platform/desktop.h"
#include "shell/platform/window_x11.h"

#include <SDL.h>

#include <windows.h>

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

bool display_expected() {
    // A Windows session always has its desktop.
    return true;
}

bool start_desktop_video() {
    return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

void show_message_box(const char *title, const char *text) {
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, text, nullptr);
}

void close_message_box_now() {
    // SDL's box is a dialog of the game's own process, run by the main thread.
    EnumWindows(close_if_our_dialog, 0);
}

// Neither X nor Wayland here: the window's picture goes through SDL's window surface, and the
// full-screen window is asked of SDL.
bool mark_fullscreen_before_mapping(SDL_Window *) {
    return false;
}
