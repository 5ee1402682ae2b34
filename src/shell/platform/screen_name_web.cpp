#include "shell/platform/screen_name.h"

#include <emscripten.h>

// The page's own scripts and the tests read the screen from the document: its dataset for a look,
// the event for a wait. The exit's status goes with the event.
void show_screen_name(const char *name, int status) {
    EM_ASM(
        {
            const screen = UTF8ToString($0);
            document.documentElement.dataset.screen = screen;
            document.dispatchEvent(
                new CustomEvent('zodiscreen', {detail : {screen : screen, status : $1}}));
        },
        name, status);
}
