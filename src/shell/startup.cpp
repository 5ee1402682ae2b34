#include "shell/startup.h"

#include "shell/clock.h"
#include "shell/data/loaders.h"
#include "shell/errors.h"
#include "shell/globals.h"
#include "shell/platform/input.h"
#include "shell/platform/platform.h"
#include "shell/platform/prefault.h"
#include "shell/platform/window.h"
#include "shell/quit.h"
#include "shell/screen_log.h"
#include "shell/sound/sound.h"

#include <allegro.h>

#include <SDL.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>

namespace {
// Full-screen colour depths, tried in this order; 0 ends the list.
constexpr std::array<int, 4> mode_depths = {16, 15, 24, 0};
constexpr int windowed_depth = 16;
constexpr int sound_rate = 44100;
constexpr int sound_channels = 32;
constexpr int sfx_volume = 255;
constexpr int no_background = -1; // text is drawn without a box
// How long the sound output may take to open before start-up gives up on it: a sound server that
// does not answer (stopped, or hung) holds SDL's audio back end for a minute or more, and one
// that answers has opened within a second.
constexpr auto sound_open_wait = std::chrono::seconds(5);
// How often the desktop's events are taken meanwhile: a close ends the game at once.
constexpr auto sound_open_poll = std::chrono::milliseconds(10);

constexpr int no_display_status = 0;
constexpr int no_sound_status = 1;
constexpr int closed_status = 0; // the status of a game the player closed

constexpr const char *no_fullscreen_message =
    "Can't set a hicolor or true color display mode.\nUsing windowed mode instead.";
constexpr const char *no_windowed_message =
    "I'm really sorry. It seems like there's no DirectX installed.\nI'll do my very best to run "
    "anyway.\nYou might want to download DirectX from https://www.microsoft.com/download/";
constexpr const char *no_mode_message =
    "That's absolutly my fault. For some reason I can't set a graphics mode.";

constexpr std::array<const char *, 19> sound_error_texts = {
    "No errors",
    "Cannot call this command after FSOUND_Init.  Call FSOUND_Close first.",
    "This command failed because FSOUND_Init was not called",
    "Error initializing output device.",
    "The output device is already in use and cannot be reused.",
    "Playing the sound failed.",
    "Soundcard does not support the features needed for this soundsystem (16bit stereo output)",
    "Error setting cooperative level for hardware.",
    "Error creating hardware sound buffer.",
    "File not found",
    "Unknown file format",
    "Error loading file",
    "Not enough memory ",
    "The version number of this file format is not supported",
    "An invalid parameter was passed to this function",
    "Tried to use an EAX command on a non EAX enabled channel or output.",
    "Failed to allocate a new channel",
    "Recording not supported on this device",
    "Required Mediaplayer codec is not installed",
};
constexpr const char *unknown_error_text = "Unknown error";

PALETTE game_palette;

bool set_fullscreen_mode() {
    for (int depth : mode_depths) {
        if (depth == 0)
            break;
        set_color_depth(depth);
        if (open_display(DisplayRequest::fullscreen))
            return true;
    }
    return false;
}

// A fallback's message, after which start-up goes on, unless the player asked to close while it
// was up: the game then ends there, as a close ends it anywhere.
void announce_fallback(const char *message) {
    show_message(message);
    if (quit_requested()) {
        name_exit(closed_status);
        std::exit(closed_status);
    }
}

// The full-screen search, then a 16-bit window, then a window on SDL's software renderer; each
// fallback is announced. Ends the process when nothing works.
void set_display_mode() {
    if (set_fullscreen_mode())
        return;
    announce_fallback(no_fullscreen_message);
    set_color_depth(windowed_depth);
    if (open_display(DisplayRequest::windowed))
        return;
    announce_fallback(no_windowed_message);
    if (open_display(DisplayRequest::safe))
        return;
    fatal_error(no_display_status, "%s", no_mode_message);
}

// The sound output's opening, shared by start-up and the thread that opens it: the thread may
// outlive start-up's wait for it.
struct SoundOpening {
    std::mutex lock;
    std::condition_variable finished;
    bool done = false; // under lock
    int result = 0;    // FSOUND_Init's, once done
};

// Ends the process at once, without the exit hooks: a thread held inside SDL's audio back end
// cannot be waited for, and the hooks and the libraries' own ends would take down what it stands
// in. What was printed is written out; the window goes with the process, as at every end.
[[noreturn]] void end_at_once(int status) {
    name_exit(status);
    std::fflush(nullptr);
    std::_Exit(status);
}

// Whether the opening has finished, waiting up to `wait` for it.
bool finished_within(SoundOpening &opening, std::chrono::milliseconds wait) {
    std::unique_lock<std::mutex> hold(opening.lock);
    return opening.finished.wait_for(hold, wait, [&opening] { return opening.done; });
}

// The opening thread's whole work. On a thread of SDL's, which frees what SDL keeps for a thread
// (its error text) when the thread ends.
int open_on_its_own_thread(void *data) {
    SoundOpening &opening = *static_cast<SoundOpening *>(data);
    const int result = FSOUND_Init(sound_rate, sound_channels, FSOUND_INIT_GLOBALFOCUS);
    std::lock_guard<std::mutex> hold(opening.lock);
    opening.result = result;
    opening.done = true;
    opening.finished.notify_one();
    return 0;
}

// FSOUND_Init on a thread of its own, while the main thread goes on taking the desktop's events:
// a close then ends the game at once, and a sound server that does not answer is given up on
// after sound_open_wait with the message of an output that cannot be opened. False, with the
// reason in FSOUND_GetError, when the output could not be opened.
bool open_sound_output() {
    if (!output_threads_available())
        return FSOUND_Init(sound_rate, sound_channels, FSOUND_INIT_GLOBALFOCUS) != 0;
    // As long as the process: a thread given up on may still be in it when the process ends.
    static SoundOpening opening;
    SDL_Thread *opener = SDL_CreateThread(open_on_its_own_thread, "zodi-sound-open", &opening);
    if (!opener)
        return FSOUND_Init(sound_rate, sound_channels, FSOUND_INIT_GLOBALFOCUS) != 0;
    const auto deadline = std::chrono::steady_clock::now() + sound_open_wait;
    while (!finished_within(opening, sound_open_poll)) {
        // Only a close is looked for: the rest waits in SDL's queue for the first screen, as it
        // would have waited while the output opened.
        SDL_PumpEvents();
        if (quit_requested() || SDL_HasEvent(SDL_QUIT))
            end_at_once(closed_status);
        if (std::chrono::steady_clock::now() >= deadline) {
            show_message(sound_error_text(FMOD_ERR_INIT));
            end_at_once(no_sound_status);
        }
    }
    SDL_WaitThread(opener, nullptr);
    return opening.result != 0;
}
} // namespace

const char *sound_error_text(int code) {
    if (code < 0 || code >= static_cast<int>(sound_error_texts.size()))
        return unknown_error_text;
    return sound_error_texts[code];
}

void startup() {
    // The library draws and loads only: SDL is the display, the input and the clock, so the
    // library starts without a system driver.
    install_allegro(SYSTEM_NONE, &errno, atexit);
    // The game takes the system's requests to close itself: SDL's own handlers would catch them
    // in a message box's process too, which then stays up.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    start_close_requests();
    srand(time(nullptr));
    set_display_mode();

    start_input();
    start_tick_clock();
    wake_on_time();

    if (!open_sound_output())
        fatal_error(no_sound_status, "%s", sound_error_text(FSOUND_GetError()));

    // A missing or damaged palette picture is no error: the palette stays as it is.
    BITMAP *palette_picture = find_palette_picture("pal.bmp", game_palette);
    set_palette(game_palette);
    destroy_bitmap(palette_picture);

    FSOUND_SetSFXMasterVolume(sfx_volume);
    backbuffer = create_bitmap(screen_width, screen_height);
    prefault_pages(backbuffer);
    text_mode(no_background);
}
