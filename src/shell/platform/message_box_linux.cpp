#include "shell/platform/message_box.h"

#include "shell/platform/x11_display.h"

#include <SDL.h>

#include <X11/Xutil.h>
#include <dirent.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {
// Where no window manager runs on X, nobody gives SDL's box the keyboard, and Return or Esc
// would not close it: a watcher on a connection of its own gives it the keyboard once it is
// mapped. The main thread waits in SDL meanwhile, so the connection's errors (a window gone
// before it is looked at) can be dropped through the process's one error handler.
Display *watching = nullptr;
XErrorHandler outer_error_handler = nullptr;

int drop_watch_errors(Display *display, XErrorEvent *error) {
    if (display == watching || !outer_error_handler)
        return 0;
    return outer_error_handler(display, error);
}

// The box is the window of the game's title that is mapped while it is up: the game's own
// window is hidden then.
bool is_box(Display *display, Window window, const char *title) {
    // SDL names it in UTF-8, which XFetchName does not read.
    XTextProperty name{};
    const bool named = XGetWMName(display, window, &name) && name.value && name.format == 8 &&
                       name.nitems == std::strlen(title) &&
                       std::memcmp(name.value, title, name.nitems) == 0;
    if (name.value)
        XFree(name.value);
    return named;
}

// Until a byte comes on `stop`.
void give_box_the_keyboard(Display *display, int stop, const char *title) {
    const pollfd waits[2] = {{ConnectionNumber(display), POLLIN, 0}, {stop, POLLIN, 0}};
    for (;;) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && is_box(display, event.xmap.window, title))
                give_keyboard(display, event.xmap.window);
        }
        pollfd ready[2] = {waits[0], waits[1]};
        if (poll(ready, 2, -1) < 0 && errno != EINTR)
            return;
        if (ready[1].revents != 0)
            return;
    }
}

// A connection of its own to the X server that SDL's box shows on, where no window manager runs
// there; null otherwise (on Wayland SDL's box is a dialog program of the desktop's).
Display *bare_x_display() {
    const char *driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "x11") != 0)
        return nullptr;
    Display *display = XOpenDisplay(nullptr);
    if (display && window_manager_runs(display)) {
        XCloseDisplay(display);
        return nullptr;
    }
    return display;
}
} // namespace

void show_message_box(const char *title, const char *text) {
    Display *display = bare_x_display();
    int stop[2] = {-1, -1};
    if (display && pipe(stop) == 0) {
        // Every window mapped on the screen is seen from before the box is made.
        XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
        XSync(display, False);
        watching = display;
        outer_error_handler = XSetErrorHandler(drop_watch_errors);
        std::thread watcher(give_box_the_keyboard, display, stop[0], title);
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, text, nullptr);
        const char done = 0;
        while (write(stop[1], &done, 1) < 0 && errno == EINTR) {
        }
        watcher.join();
        XSetErrorHandler(outer_error_handler);
        watching = nullptr;
        close(stop[0]);
        close(stop[1]);
    } else {
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, text, nullptr);
    }
    if (display)
        XCloseDisplay(display);
}

// SDL shows its box from a child process of ours (on X) or a dialog program it starts (on
// Wayland), and waits for it: our only children. They end on a close request as any program
// does, and SDL's wait returns.
void close_message_box_now() {
    const pid_t game = getpid();
    DIR *processes = opendir("/proc");
    if (!processes)
        return;
    while (const dirent *entry = readdir(processes)) {
        char *end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 0 || *end != '\0')
            continue;
        const std::string stat_path = std::string("/proc/") + entry->d_name + "/stat";
        FILE *stat = std::fopen(stat_path.c_str(), "r");
        if (!stat)
            continue;
        char line[512] = {};
        const size_t length = std::fread(line, 1, sizeof line - 1, stat);
        std::fclose(stat);
        line[length] = '\0';
        // "pid (name) state ppid ...": the name may hold anything, up to its last ')'.
        const char *name_end = std::strrchr(line, ')');
        char state = 0;
        long parent = 0;
        if (name_end && std::sscanf(name_end + 1, " %c %ld", &state, &parent) == 2 &&
            parent == game)
            kill(static_cast<pid_t>(pid), SIGTERM);
    }
    closedir(processes);
}
