#include "shell/platform/window.h"

#include "shell/globals.h"
#include "shell/platform/canvas.h"
#include "shell/platform/gpu_canvas.h"
#include "shell/platform/input.h"
#include "shell/platform/picture_fit.h"
#include "shell/platform/window_x11.h"

#include <allegro.h>

#include <SDL.h>

#include <dirent.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {
// The library's default title: the program's own name.
constexpr const char *window_title = "zodi";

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

SDL_Window *window = nullptr;
bool video_started = false;
// Whether a message box is up, for the close-signal thread.
std::atomic<bool> message_up{false};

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

// SDL's stand-ins for a display: no display for the game unless asked for by name (the tests
// do).
bool stand_in_driver(const char *driver) {
    const char *asked = SDL_getenv("SDL_VIDEODRIVER");
    const bool stand_in =
        driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
    return stand_in && !(asked && std::strcmp(asked, driver) == 0);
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

bool start_video() {
    if (!video_started && display_named()) {
        // The window's surface is sent as it is: no hidden renderer behind it.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        // The click that brings the window back to the front counts as a click: a player who
        // clicks on the game means it.
        SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
        video_started = init_video_in_its_environment();
        if (video_started && stand_in_driver(SDL_GetCurrentVideoDriver())) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            video_started = false;
        }
        static bool fork_handler_set = false;
        if (!fork_handler_set)
            fork_handler_set = pthread_atfork(nullptr, nullptr, end_with_parent) == 0;
    }
    return video_started;
}

void close_window() {
    close_canvas();
    if (window)
        SDL_DestroyWindow(window);
    window = nullptr;
}

// SDL shows its box from a child process of ours (on X) or a dialog program it starts (on
// Wayland), and waits for it: our only children. They end on a close request as any program
// does, and SDL's wait returns.
void end_children() {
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
} // namespace

bool open_display(DisplayRequest request) {
    if (!start_video())
        return false;
    close_window();
    Uint32 flags = 0;
    int x = SDL_WINDOWPOS_CENTERED;
    int y = SDL_WINDOWPOS_CENTERED;
    int width = screen_width;
    int height = screen_height;
    SDL_Rect bounds;
    switch (request) {
    case DisplayRequest::fullscreen:
        // Made at the desktop's size and place, so that it covers the desktop also where no
        // window manager makes it full screen. Hidden until marked full screen (on X).
        flags = SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE;
        if (SDL_GetDisplayBounds(0, &bounds) == 0) {
            x = bounds.x;
            y = bounds.y;
            width = bounds.w;
            height = bounds.h;
        }
        break;
    case DisplayRequest::windowed:
        flags = SDL_WINDOW_RESIZABLE;
        if (SDL_GetDisplayUsableBounds(0, &bounds) == 0) {
            const int scale = window_scale(bounds.w, bounds.h);
            width *= scale;
            height *= scale;
        }
        break;
    case DisplayRequest::safe:
        break;
    }
    // The safe request is the window surface alone; the others may be drawn by the GPU, and
    // are made without it where its library cannot be had.
    bool gpu_allowed = request != DisplayRequest::safe && present_choice() != PresentChoice::cpu;
    if (gpu_allowed)
        window = SDL_CreateWindow(window_title, x, y, width, height, flags | gpu_window_flags());
    if (!window) {
        gpu_allowed = false;
        window = SDL_CreateWindow(window_title, x, y, width, height, flags);
    }
    if (window && request == DisplayRequest::fullscreen) {
        if (!mark_fullscreen_before_mapping(window) &&
            SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
            close_window();
            return false;
        }
        watch_screen_size(window);
        SDL_ShowWindow(window);
    }
    if (!window || !open_canvas(window, gpu_allowed)) {
        close_window();
        return false;
    }
    // The game draws its own pointer; the desktop's shows again on the black around the picture.
    SDL_ShowCursor(SDL_DISABLE);
    return true;
}

void take_down_message() {
    // The box may be about to go up, and SDL may start more than one process for it (zenity
    // is asked its version first): every child is ended until the box is down.
    constexpr int tries = 400;
    constexpr auto between_tries = std::chrono::milliseconds(5);
    for (int attempt = 0; message_up && attempt < tries; ++attempt) {
        end_children();
        std::this_thread::sleep_for(between_tries);
    }
}

void take_system_event(const SDL_Event &event) {
    if (event.type == SDL_SYSWMEVENT && event.syswm.msg)
        follow_screen_size(window, *event.syswm.msg);
}

bool desktop_events_pending() {
    return x_events_pending(window);
}

SDL_Window *game_window() {
    return window;
}

void show_message(const char *text) {
    // Also one line on the terminal, where it is all there is without a display.
    std::string line(text);
    for (char &c : line) {
        if (c == '\n')
            c = ' ';
    }
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
    if (!start_video())
        return;
    // Above everything: the game's window steps aside for it.
    if (window)
        SDL_HideWindow(window);
    message_up = true;
    // Asked to close already: the line on the terminal is all.
    if (!quit_requested())
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, window_title, text, nullptr);
    message_up = false;
    if (window) {
        SDL_ShowWindow(window);
        window_changed();
    }
}
