// Linux: X and Wayland, through SDL and where SDL falls short on its own.
#include "shell/platform/platform.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dirent.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <utility>

// The icon's pixels, which the data generator draws beside the desktop's icons. A build that
// makes no data files has none: its window shows the desktop's default icon.
#if __has_include("window_icon.h")
#include "window_icon.h"
#else
constexpr int window_icon_size = 0;
constexpr uint32_t window_icon_pixels[1] = {};
#endif

// Close requests: SIGTERM, SIGINT and SIGHUP.

namespace {
// The close requests by signal are taken by a thread of their own, which sleeps until one comes
// and then wakes the main thread's wait with a quit event: the screens can wait for input as
// long as they like and still end at once.
sigset_t close_signals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGHUP);
    return signals;
}

// A child process (SDL's message box) has no signal thread: it ends on them as any program does.
void unblock_close_signals() {
    const sigset_t signals = close_signals();
    pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
}

// A message box up holds the main thread until it is closed: it is closed for the player, and
// start-up ends as the message says.
void take_close_signals(sigset_t close_signals) {
    int signal_number = 0;
    while (sigwait(&close_signals, &signal_number) == 0)
        take_close_request();
}
} // namespace

void start_close_requests() {
    // Blocked here and in every thread started from now on (they inherit it), so that only the
    // signal thread takes them.
    const sigset_t signals = close_signals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    pthread_atfork(nullptr, nullptr, unblock_close_signals);
    std::thread(take_close_signals, signals).detach();
}

// Waking on time.

void wake_on_time() {
    // Frames wake this thread on their slot: the kernel would otherwise let a wake-up be up to
    // 50 us late, to group it with others.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
}

bool sleeps_on_time() {
    return true;
}

void sleep_until(std::chrono::steady_clock::time_point moment) {
    // Until that moment on the steady clock itself, not for a span worked out before sleeping.
    const auto since_epoch = moment.time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since_epoch);
    timespec until{};
    until.tv_sec = seconds.count();
    until.tv_nsec =
        std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch - seconds).count();
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
}

// Prefaulting memory.

void prefault_pages(void *start, size_t bytes) {
#ifdef MADV_POPULATE_WRITE
    // Only the pages that lie wholly inside the block: the others are shared with neighbours
    // and may be mapped already.
    const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto first = (reinterpret_cast<uintptr_t>(start) + page - 1) / page * page;
    const auto end = (reinterpret_cast<uintptr_t>(start) + bytes) / page * page;
    if (first < end)
        madvise(reinterpret_cast<void *>(first), end - first, MADV_POPULATE_WRITE);
#else
    (void)start;
    (void)bytes;
#endif
}

// The screen's name.

// Only the page has a document to name the screen in.
void show_screen_name(const char *, int) {}

// Starting SDL's video on X and Wayland.

namespace {
// The environment SDL's video starts in, without what the game does not use. SDL opens an input
// method for text entry, and reading the desktop's compose table (thousands of lines) is most of
// SDL's start: the game takes no text, and a key press reaches it the same without the table.
// Without a session bus in the environment, the message bus library would look for one through
// dbus-launch, which starts a bus daemon that outlives the game, for SDL's screen saver calls;
// SDL keeps the screen saver off through X as well.
// The compose table is X's: Wayland's keyboard library takes /dev/null for no file at all and
// says so on the terminal, so it is left as it is there.
struct VideoEnvironment {
    const char *variable;
    const char *value;
    bool only_when_unset;
    bool only_on_x;
};
constexpr std::array<VideoEnvironment, 2> video_environment = {{
    {"XCOMPOSEFILE", "/dev/null", false, true},
    {"DBUS_SESSION_BUS_ADDRESS", "disabled:", true, false},
}};

// SDL shows a message box from a child process of ours: it must not outlive the game.
void end_with_parent() {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
}

// Whether there is a display to try: an X or Wayland display named in the environment, or a
// video driver asked for by name. SDL would otherwise fall back to drivers that show nothing
// (and the Wayland probe complains on the terminal).
bool display_named() {
    return SDL_getenv("SDL_VIDEODRIVER") || SDL_getenv("DISPLAY") || SDL_getenv("WAYLAND_DISPLAY");
}

// Whether SDL tries X first: by default when there is an X display (SDL prefers X to Wayland),
// or when the driver list asked for begins with X.
bool x_tried_first() {
    const char *asked = SDL_getenv("SDL_VIDEODRIVER");
    if (!asked || !*asked)
        return SDL_getenv("DISPLAY") != nullptr;
    return std::strncmp(asked, "x11", 3) == 0 && (asked[3] == '\0' || asked[3] == ',');
}

// Starts SDL's video in video_environment; the environment is given back as it was.
bool init_video_in_its_environment() {
    std::array<std::pair<bool, std::string>, video_environment.size()> own;
    const bool on_x = x_tried_first();
    for (size_t i = 0; i < video_environment.size(); ++i) {
        const VideoEnvironment &setting = video_environment[i];
        const char *value = std::getenv(setting.variable);
        own[i] = {value != nullptr, value ? value : ""};
        if (!(value && setting.only_when_unset) && (on_x || !setting.only_on_x))
            setenv(setting.variable, setting.value, 1);
    }
    const bool started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    for (size_t i = 0; i < video_environment.size(); ++i) {
        if (own[i].first)
            setenv(video_environment[i].variable, own[i].second.c_str(), 1);
        else
            unsetenv(video_environment[i].variable);
    }
    return started;
}
} // namespace

bool display_expected() {
    return display_named();
}

bool start_desktop_video() {
    static bool fork_handler_set = false;
    if (!fork_handler_set)
        fork_handler_set = pthread_atfork(nullptr, nullptr, end_with_parent) == 0;
    return init_video_in_its_environment();
}

// Full screen: on X the full-screen window is marked for the window manager before it is
// mapped; on Wayland SDL's request does it.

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

// The GPU.

Uint32 gpu_window_flags() {
    // SDL's renderers here are OpenGL's.
    return SDL_WINDOW_OPENGL;
}

bool desktop_may_have_gpu() {
    // A GPU that programs may draw with has a render node; without one, trying OpenGL only
    // loads a software rasteriser to find it out, which costs some 60 ms of start-up.
    DIR *devices = opendir("/dev/dri");
    if (!devices)
        return false;
    bool found = false;
    while (const dirent *entry = readdir(devices)) {
        if (std::strncmp(entry->d_name, "renderD", 7) == 0) {
            found = true;
            break;
        }
    }
    closedir(devices);
    return found;
}

// Message boxes.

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

// The window on X: what SDL does slowly or not at all. On Wayland the window needs only the
// flag for real pixels.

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

// The canvas's backends.

// The GPU where there is one; else a picture in memory shared with the X server or the Wayland
// compositor; else SDL's window surface, which always serves.
const CanvasBackend *const *canvas_backends() {
    static const CanvasBackend *const backends[] = {&gpu_canvas, &x11_canvas, &wayland_canvas,
                                                    &surface_canvas, nullptr};
    return backends;
}
