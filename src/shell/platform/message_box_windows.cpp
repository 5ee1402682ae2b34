// No allegro.h here: <windows.h> defines BITMAP too.
#include "shell/platform/message_box.h"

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

void show_message_box(const char *title, const char *text) {
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, text, nullptr);
}

void close_message_box_now() {
    // SDL's box is a dialog of the game's own process, run by the main thread.
    EnumWindows(close_if_our_dialog, 0);
}
