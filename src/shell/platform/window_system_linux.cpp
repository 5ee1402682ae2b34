// The window on X: what SDL does slowly or not at all. On Wayland the window needs only the flag
// for real pixels.
#include "shell/platform/window_system.h"

#include "shell/platform/x11_display.h"

#include <SDL_syswm.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <thread>

#include <X11/Xatom.h>
#include <poll.h>
#include <time.h>

// The icon's pixels, which the data generator draws beside the desktop's icons. A build that
// makes no data files has none: its window shows the desktop's default icon.
#if __has_include("window_icon.h")
#include "window_icon.h"
#else
constexpr int window_icon_size = 0;
constexpr uint32_t window_icon_pixels[1] = {};
#endif

namespace {
// A request's error is dropped where the window it names may have gone meanwhile.
int drop_error(Display *, XErrorEvent *) {
    return 0;
}
} // namespace

Display *x_display_of(SDL_Window *window, Window *x_window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return nullptr;
    if (x_window)
        *x_window = info.info.x11.window;
    return info.info.x11.display;
}

bool window_manager_runs(Display *display) {
    char selection_name[32];
    std::snprintf(selection_name, sizeof selection_name, "WM_S%d", DefaultScreen(display));
    const Atom selection = XInternAtom(display, selection_name, False);
    return XGetSelectionOwner(display, selection) != None;
}

void give_keyboard(Display *display, Window window) {
    XSync(display, False);
    const XErrorHandler previous_handler = XSetErrorHandler(drop_error);
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    XSync(display, False);
    XSetErrorHandler(previous_handler);
}

void choose_video_drivers() {
    if (SDL_getenv("SDL_VIDEODRIVER") || !SDL_getenv("DISPLAY"))
        return;
    // Wayland's library finds its display by an absolute WAYLAND_DISPLAY or in XDG_RUNTIME_DIR;
    // without either it can find none, and says so on standard error at every try.
    const char *wayland = SDL_getenv("WAYLAND_DISPLAY");
    const char *runtime = SDL_getenv("XDG_RUNTIME_DIR");
    const bool wayland_reachable = (wayland && wayland[0] == '/') || (runtime && runtime[0] == '/');
    SDL_SetHint(SDL_HINT_VIDEODRIVER, wayland_reachable ? "x11,wayland" : "x11");
}

void set_window_icon(SDL_Window *window) {
    if (window_icon_size == 0)
        return;
    // SDL copies the pixels into the window's property: they are only lent here.
    SDL_Surface *icon = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<uint32_t *>(window_icon_pixels), window_icon_size, window_icon_size, 32,
        window_icon_size * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!icon)
        return;
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
}

Uint32 real_pixels_window_flags() {
    // SDL sets the Wayland surface's buffer scale (or a viewport at a fractional scale) for the
    // output the window is on, and follows it to another; on X a point is a pixel already.
    return SDL_WINDOW_ALLOW_HIGHDPI;
}

MapResult map_window(SDL_Window *window, std::chrono::milliseconds longest) {
    Window x_window = 0;
    Display *display = x_display_of(window, &x_window);
    if (!display)
        return MapResult::sdl_shows;
    // A window manager that has taken the screen but is still starting may drop a map request:
    // the request goes again until the window is mapped.
    constexpr auto between_requests = std::chrono::milliseconds(250);
    constexpr auto between_looks = std::chrono::milliseconds(2);
    const auto give_up = std::chrono::steady_clock::now() + longest;
    while (std::chrono::steady_clock::now() < give_up) {
        XMapRaised(display, x_window);
        XFlush(display);
        const auto next_request = std::chrono::steady_clock::now() + between_requests;
        do {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(display, x_window, &attributes) &&
                attributes.map_state != IsUnmapped)
                return MapResult::mapped;
            std::this_thread::sleep_for(between_looks);
        } while (std::chrono::steady_clock::now() < next_request);
    }
    return MapResult::not_mapped;
}

void watch_screen_size(SDL_Window *window) {
    Display *display = x_display_of(window);
    if (!display)
        return;
    // SDL's own interest in the root window is kept.
    const Window root = DefaultRootWindow(display);
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, root, &attributes))
        return;
    XSelectInput(display, root, attributes.your_event_mask | StructureNotifyMask);
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

void follow_screen_size(SDL_Window *window, const SDL_SysWMmsg &message) {
    Window x_window = 0;
    Display *display = x_display_of(window, &x_window);
    if (!display || message.subsystem != SDL_SYSWM_X11)
        return;
    const XEvent &event = message.msg.x11.event;
    const Window root = DefaultRootWindow(display);
    if (event.type != ConfigureNotify || event.xconfigure.window != root)
        return;
    // A window manager names itself on the root window; it fits the window itself.
    const Atom manager_check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long bytes_after = 0;
    unsigned char *value = nullptr;
    const bool managed =
        XGetWindowProperty(display, root, manager_check, 0, 1, False, XA_WINDOW, &type, &format,
                           &items, &bytes_after, &value) == Success &&
        items == 1;
    if (value)
        XFree(value);
    if (!managed)
        XMoveResizeWindow(display, x_window, 0, 0, event.xconfigure.width, event.xconfigure.height);
}

void watch_input_focus(SDL_Window *window) {
    if (x_display_of(window))
        SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

void follow_input_focus(SDL_Window *window, const SDL_SysWMmsg &message) {
    Window x_window = 0;
    Display *display = x_display_of(window, &x_window);
    if (!display || message.subsystem != SDL_SYSWM_X11)
        return;
    // Mapped again after it was hidden (the keyboard went back to the screen, or nowhere), or
    // clicked after another window took the keyboard: a player at the game means to play.
    const XEvent &event = message.msg.x11.event;
    const bool mapped = event.type == MapNotify && event.xmap.window == x_window;
    const bool clicked = event.type == ButtonPress && event.xbutton.window == x_window &&
                         SDL_GetKeyboardFocus() != window;
    if ((mapped || clicked) && !window_manager_runs(display))
        give_keyboard(display, x_window);
}

bool wait_for_desktop_event(SDL_Window *window, std::chrono::steady_clock::time_point moment) {
    Display *display = x_display_of(window);
    if (!display)
        return false;
    if (XEventsQueued(display, QueuedAlready) > 0)
        return true;
    const auto left = moment - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero())
        return true;
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
    timespec timeout{};
    timeout.tv_sec = seconds.count();
    timeout.tv_nsec = std::chrono::duration_cast<std::chrono::nanoseconds>(left - seconds).count();
    pollfd connection{ConnectionNumber(display), POLLIN, 0};
    ppoll(&connection, 1, &timeout, nullptr);
    return true;
}

bool desktop_events_pending(SDL_Window *window) {
    Display *display = x_display_of(window);
    if (!display)
        return true;
    if (XEventsQueued(display, QueuedAlready) > 0)
        return true;
    pollfd connection{ConnectionNumber(display), POLLIN, 0};
    return poll(&connection, 1, 0) != 0;
}
