#include "shell/platform/desktop_video.h"

#include <SDL.h>

#include <pthread.h>
#include <sys/prctl.h>

#include <array>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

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
