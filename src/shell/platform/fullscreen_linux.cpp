// On X the full-screen window is marked for the window manager before it is mapped; on Wayland
// SDL's request does it.
#include "shell/platform/fullscreen.h"

#include "shell/platform/x11_display.h"

#include <X11/Xatom.h>

bool prepare_fullscreen(SDL_Window *window) {
    Window x_window = 0;
    Display *display = x_display_of(window, &x_window);
    if (!display)
        return false;
    const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
    Atom fullscreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
    XChangeProperty(display, x_window, state, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char *>(&fullscreen), 1);
    return true;
}
