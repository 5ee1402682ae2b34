#pragma once

// Every call a platform provides, in one list: a port reads this header, writes
// platform_<platform>.cpp with all of it (and sound/sound_<platform>.cpp with the sound layer's
// own), and lists its canvas backends. Linux's is platform_linux.cpp (X and Wayland), Windows'
// platform_windows.cpp, the browser's platform_web.cpp; what Windows and the browser do the same
// way, through SDL's own way or by doing nothing where Linux has a way of its own, is
// platform_sdl.cpp, which both build as well (src/shell/sources.cmake picks the files).
//
// Where each group is built: the system's and the desktop's calls in the shell's library, from
// the files of this folder; the sound layer's in the sound library, from sound/, since that
// library is linked alone (its tests, under ThreadSanitizer too) without the window's libraries.

// SDL_SysWMmsg is only named here (SDL's events declare it): SDL_syswm.h brings the windowing
// system's own headers, and on Windows <windows.h>, whose BITMAP clashes with the game
// library's in the window code.
#include <SDL.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

// The system

// Requests to close that come from outside the window: signals on Linux, the console's control
// events on Windows; a page has none. Takes the system's requests to close as the window's
// close, from now on: on Linux SIGTERM, SIGINT and SIGHUP, in every thread started after it; on
// Windows the console's Ctrl+C, Ctrl+Break and close. By startup, first of all.
void start_close_requests();
// Takes one such request: every screen ends as when the window is closed, a wait for input
// wakes at once, and a message up is taken down. Safe from any thread. Not the platform's but
// the shell's (close_requests.cpp), for the platform to call on each request.
void take_close_request();

// Waking on time for the frames' schedule. Asks the system to wake this process's sleeps on
// time rather than grouped with others'. By startup, once.
void wake_on_time();
// Whether sleeps here wake within a fraction of a millisecond of their moment. The browser's
// timers wake some milliseconds late: a frame there takes its events right after the send,
// since a second late wake in the frame would miss its slot. By the present.
bool sleeps_on_time();
// Sleeps until that moment on the steady clock. By the present, for each frame's slot, and by
// wait_ms.
void sleep_until(std::chrono::steady_clock::time_point moment);

// Fresh memory costs a page fault for each page at its first touch, and a fault is dear on a
// virtual machine. A large block that is about to be filled whole (a picture being loaded, the
// frames the window is drawn from) has its pages mapped here in one call instead. Only a matter
// of speed: where the kernel cannot, the pages come one fault at a time as before. By the X
// canvas, and by prefault.h's for a memory bitmap.
void prefault_pages(void *start, size_t bytes);

// Where the page shows the screen's name to the scripts around it: in
// document.documentElement.dataset.screen, with a zodiscreen event; elsewhere nothing. By
// screen_log.cpp, for every name it writes.
void show_screen_name(const char *name, int status);

// The sound layer's, built into the sound library (sound/sound_<platform>.cpp). Silences what
// the system's sound drivers print of their own while SDL looks for an output: a missing device
// is the game's to report, in its own words. By FSOUND_Init, before the output starts.
void quiet_sound_driver_messages();
// Whether the sound layer may start threads of its own: everywhere but in the browser, where a
// page has none without cross-origin isolation. By FSOUND_Init, for the output keeper, and by
// startup, which opens the output on a thread of its own where there may be one.
bool output_threads_available();
// The platform's own output, where it has one besides SDL's: it plays a queue of frames that the
// main thread mixes ahead of it and gives it, and tells how far it has played (the page's audio
// worklet). True when it opened; false where there is none, and SDL's output serves. Once it is
// open the platform calls sound_feed_queued_output (sound_internal.h) whenever it has played on.
// By FSOUND_Init, before SDL's output is tried.
bool open_queued_output();
// The frame of the mix that the queued output plays now, as near as it can tell (it may be
// beyond the frames given, where it has run dry). By the sound layer, under its mix lock.
uint64_t queued_output_position();
// Gives the queued output `count` frames of S16 stereo to play from frame `first` of the mix on,
// in place of whatever it holds from there: frames it has played already are left out. By the
// sound layer, under its mix lock.
void queue_output_frames(const int16_t *frames, int count, uint64_t first);
// Stops and closes the queued output. By the sound layer's close, and at exit.
void close_queued_output();

// The desktop: within the window code and its canvas

// Starting SDL's video. Whether there is a display to try at all. By the window, before it
// starts SDL's video.
bool display_expected();
// Starts SDL's video; false when it cannot. By the window, once.
bool start_desktop_video();

// Makes a window that is not yet shown full screen, before it is shown; false where SDL's
// full-screen request must do it. On X the window is marked for the window manager, which makes
// it so when the window is mapped: SDL's request waits up to 100 ms for the window to change, and
// a window made at the desktop's size never does.
bool prepare_fullscreen(SDL_Window *window);

// The window flags a renderer needs, given to the window when it is made so that SDL need not
// make it again for the renderer. By the window.
Uint32 gpu_window_flags();
// Whether the machine may have a GPU to draw with: false when it plainly has none. By
// present_choice.
bool desktop_may_have_gpu();

// How the window's picture is made, from the environment: ZODI_PRESENT=gpu or cpu forces one
// (tests do); otherwise the GPU where the desktop has one (automatic: tried, and left when it
// turns out to draw in software), the CPU where it plainly has none. The same on every platform,
// on desktop_may_have_gpu. By the window and the GPU's canvas.
enum class PresentChoice { automatic, gpu, cpu };
inline PresentChoice present_choice() {
    const char *asked = std::getenv("ZODI_PRESENT");
    if (asked && std::strcmp(asked, "gpu") == 0)
        return PresentChoice::gpu;
    if (asked && std::strcmp(asked, "cpu") == 0)
        return PresentChoice::cpu;
    return desktop_may_have_gpu() ? PresentChoice::automatic : PresentChoice::cpu;
}

// The desktop's message boxes. Shows the message in a box of the desktop and returns when the
// player has closed it. By show_message.
void show_message_box(const char *title, const char *text);
// Closes the message box that SDL shows for the game, if one is up, as if the player had
// closed it. Safe from any thread. By take_down_message, until the box is down.
void close_message_box_now();

// What the window needs of the windowing system itself, where SDL's own way is slower or falls
// short.
//
// Names the video drivers SDL tries, unless the player named them (SDL_VIDEODRIVER): where an X
// display is named, X, and Wayland after it only where a Wayland display can be reached at all.
// A dead X display then ends in the game's own messages, not in Wayland's library's complaints
// on the terminal. Before SDL's video starts.
void choose_video_drivers();

// Gives the window the game's saucer icon, where the desktop takes it from the window (X).
void set_window_icon(SDL_Window *window);

// The window flags that have its picture made in the screen's real pixels where the desktop
// counts a window's size in points of several pixels (a Wayland output at scale 2): the canvas
// then sizes its picture by SDL_GetWindowSizeInPixels, and the compositor shows it unscaled.
Uint32 real_pixels_window_flags();

// Outcome of map_window.
enum class MapResult {
    mapped,     // the window is on the screen
    not_mapped, // asked for some seconds, and still not: no one will show it
    sdl_shows,  // nothing done here: SDL's show does it
};
// Maps a window that is not yet shown and waits until it is, at most `longest`: SDL's own show
// waits for ever when the window manager drops the request, so the request goes again until it
// is mapped.
MapResult map_window(SDL_Window *window, std::chrono::milliseconds longest);

// Has the windowing system's own events passed on as SDL_SYSWMEVENT, so that a full-screen
// window can follow a change of the screen's size with follow_screen_size.
void watch_screen_size(SDL_Window *window);
// Where no window manager fits full-screen windows to the screen, fits the window to the
// screen's new size, taken from such an event (other events are left alone). SDL then reports
// the window's new size as for any resize.
void follow_screen_size(SDL_Window *window, const SDL_SysWMmsg &message);

// Has the windowing system's own events passed on as SDL_SYSWMEVENT, so that the window can
// follow them with follow_input_focus.
void watch_input_focus(SDL_Window *window);
// Where no window manager runs, nobody gives the window the keyboard: it takes it itself when it
// is mapped, and when it is clicked without having it, taken from such an event (other events
// are left alone). Under a window manager nothing is done: the manager decides.
void follow_input_focus(SDL_Window *window, const SDL_SysWMmsg &message);

// Waits until the desktop may have sent an event, or until `moment`, to the nanosecond; false
// at once where it cannot wait on the desktop itself (SDL's own wait serves there).
bool wait_for_desktop_event(SDL_Window *window, std::chrono::steady_clock::time_point moment);

// Whether the desktop may have sent events that SDL has not read yet: some already read but not
// taken, or some waiting on the connection. True when it cannot tell.
bool desktop_events_pending(SDL_Window *window);

// The ways of making the window's picture that there are (canvas.h has their table).
struct CanvasBackend;
extern const CanvasBackend gpu_canvas;
extern const CanvasBackend x11_canvas;
extern const CanvasBackend wayland_canvas;
extern const CanvasBackend surface_canvas;
// The ways this platform has, in the order they are tried, ending with a null. By the canvas.
const CanvasBackend *const *canvas_backends();

// Linux's own: the X side of a window

// Not for a port to provide: platform_linux.cpp's helpers for its other files that talk to X
// themselves (the X canvas). Here rather than in a header of their own so that the platform has
// one header; X's display and window are named as X's own headers declare them (struct
// _XDisplay, and a Window is an unsigned long), so that no other platform needs those headers.
struct _XDisplay;

// The window's X display, and its X window into `x_window` when given; a null display where the
// window is not on X. By the window system's and the canvas's X parts.
_XDisplay *x_display_of(SDL_Window *window, unsigned long *x_window = nullptr);

// Whether a window manager runs on the display's screen: one owns the screen's WM_S<number>
// selection (ICCCM). Without one nobody gives a window the keyboard. By the window system and
// the message box.
bool window_manager_runs(_XDisplay *display);

// Gives a mapped window the keyboard, to go back to the screen when the window is unmapped. An
// error (the window unmapped or gone meanwhile) is dropped. Only where no window manager runs,
// which otherwise decides. By the window system and the message box.
void give_keyboard(_XDisplay *display, unsigned long window);
