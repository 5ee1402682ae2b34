#include "shell/desktop.h"

#include "shell/display.h"
#include "shell/globals.h"
#include "shell/pages.h"
#include "shell/picture_scale.h"
#include "shell/window_x11.h"

#include <allegro.h>

#include <SDL.h>

#include <pthread.h>
#include <sys/prctl.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {
// The library's default title: the program's own name.
constexpr const char *window_title = "zodi";
constexpr int max_update_rects = 512;

// The environment SDL's video starts in, without what the game does not use. SDL opens an input
// method for text entry, and reading the desktop's compose table (thousands of lines) is most of
// SDL's start: the game takes no text, and a key press reaches it the same without the table.
// Without a session bus in the environment, the message bus library would look for one through
// dbus-launch, which starts a bus daemon that outlives the game, for SDL's screen saver calls;
// SDL keeps the screen saver off through X as well.
struct VideoEnvironment {
    const char *variable;
    const char *value;
    bool only_when_unset;
};
constexpr std::array<VideoEnvironment, 2> video_environment = {{
    {"XCOMPOSEFILE", "/dev/null", false},
    {"DBUS_SESSION_BUS_ADDRESS", "disabled:", true},
}};

SDL_Window *window = nullptr;
bool video_started = false;

// What the window shows and how it was made. A copy of the last frame sent: only tiles that
// differ from it are scaled and sent again.
BITMAP *shown_frame = nullptr;
SDL_Surface *canvas = nullptr;    // the window's own surface
SDL_Surface *converted = nullptr; // a 32-bit canvas, for a window surface of another depth
bool shared_canvas = false;       // the canvas is shared with the X server, not SDL's
bool redraw_all = true;           // after a new window, a resize or an exposure
// The window and shown_frame show the last frame presented: false until a present has been
// made, or after one that could not be. The next frame is then sent whole.
bool window_current = false;
PictureArea area = {0, 0, screen_width, screen_height};
AxisPlan column_plan;
AxisPlan row_plan;
PixelColours colours;            // 16-bit pixel to the canvas's 32-bit pixel
std::vector<uint32_t> row_cache; // by scale_area
std::vector<SDL_Rect> update_rects;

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

// Starts SDL's video in video_environment; the environment is given back as it was.
bool init_video_in_its_environment() {
    std::array<std::pair<bool, std::string>, video_environment.size()> own;
    for (size_t i = 0; i < video_environment.size(); ++i) {
        const VideoEnvironment &setting = video_environment[i];
        const char *value = std::getenv(setting.variable);
        own[i] = {value != nullptr, value ? value : ""};
        if (!(value && setting.only_when_unset))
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

bool byte_channels(const SDL_PixelFormat *format) {
    auto whole_byte = [](Uint32 mask) {
        return mask == 0xffu || mask == 0xff00u || mask == 0xff0000u || mask == 0xff000000u;
    };
    return format->BytesPerPixel == 4 && whole_byte(format->Rmask) && whole_byte(format->Gmask) &&
           whole_byte(format->Bmask);
}

// The 8-bit level of a 5- or 6-bit field.
int widen(int value, int bits) {
    return (value << (8 - bits)) | (value >> (2 * bits - 8));
}

// The canvas pixel of a 16-bit pixel of the game library's layout.
uint32_t canvas_pixel(const SDL_PixelFormat *format, int pixel) {
    const int red = widen((pixel >> _rgb_r_shift_16) & 0x1f, 5);
    const int green = widen((pixel >> _rgb_g_shift_16) & 0x3f, 6);
    const int blue = widen((pixel >> _rgb_b_shift_16) & 0x1f, 5);
    return SDL_MapRGB(format, red, green, blue);
}

void make_colour_tables(const SDL_PixelFormat *format) {
    for (int byte = 0; byte < 256; ++byte) {
        colours.low[byte] = canvas_pixel(format, byte);
        colours.high[byte] = canvas_pixel(format, byte << 8);
    }
    note_layout(colours);
}

SDL_Surface *target_surface() {
    return converted ? converted : canvas;
}

// Takes the window's picture afresh (it changes with the window's size) and plans the scaling:
// a picture shared with the X server where there is one, else SDL's window surface.
bool prepare_canvas() {
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window, &width, &height);
    if (!(shared_canvas && canvas && canvas->w == width && canvas->h == height)) {
        canvas = open_shared_canvas(window, width, height);
        shared_canvas = canvas != nullptr;
        if (!canvas)
            canvas = SDL_GetWindowSurface(window);
    }
    if (!canvas)
        return false;
    if (converted &&
        (byte_channels(canvas->format) || converted->w != canvas->w || converted->h != canvas->h)) {
        SDL_FreeSurface(converted);
        converted = nullptr;
    }
    if (!byte_channels(canvas->format) && !converted)
        converted =
            SDL_CreateRGBSurfaceWithFormat(0, canvas->w, canvas->h, 32, SDL_PIXELFORMAT_XRGB8888);
    SDL_Surface *target = target_surface();
    if (!target)
        return false;
    make_colour_tables(target->format);
    area = fit_picture(target->w, target->h);
    column_plan = plan_axis(screen_width, area.width);
    row_plan = plan_axis(screen_height, area.height);
    return true;
}

void close_window() {
    close_shared_canvas();
    shared_canvas = false;
    if (converted)
        SDL_FreeSurface(converted);
    converted = nullptr;
    canvas = nullptr;
    if (window)
        SDL_DestroyWindow(window);
    window = nullptr;
}

// Scales source rectangle [x, x + width) x [y, y + height) of backbuffer onto the canvas and
// notes the window rectangle to send.
void draw_source_rect(int x, int y, int width, int height) {
    int x0 = x;
    int x1 = x + width;
    int y0 = y;
    int y1 = y + height;
    // At the picture's own size a source pixel is a window pixel: nothing to look up.
    if (area.width != screen_width || area.height != screen_height) {
        target_span(column_plan, x, x + width, &x0, &x1);
        target_span(row_plan, y, y + height, &y0, &y1);
    }
    if (x0 >= x1 || y0 >= y1)
        return;
    SDL_Surface *target = target_surface();
    const SourcePixels source = {reinterpret_cast<const uint16_t *const *>(backbuffer->line),
                                 screen_width, screen_height};
    auto *corner = reinterpret_cast<uint32_t *>(static_cast<unsigned char *>(target->pixels) +
                                                area.y * target->pitch) +
                   area.x;
    scale_area(source, {corner, target->pitch}, column_plan, row_plan, colours, x0, y0, x1, y1,
               row_cache);
    // The copy of what the window shows, row by row: the rectangles are mostly a tile or two
    // wide, where a blit's own work for each row costs more than the copy.
    const size_t row_bytes = static_cast<size_t>(width) * sizeof(uint16_t);
    for (int row = y; row < y + height; ++row)
        std::memcpy(reinterpret_cast<uint16_t *>(shown_frame->line[row]) + x,
                    reinterpret_cast<const uint16_t *>(backbuffer->line[row]) + x, row_bytes);
    update_rects.push_back({area.x + x0, area.y + y0, x1 - x0, y1 - y0});
}

void draw_everything() {
    SDL_Surface *target = target_surface();
    // Black only around the picture: the picture covers the rest.
    const Uint32 black = SDL_MapRGB(target->format, 0, 0, 0);
    const SDL_Rect bars[] = {
        {0, 0, target->w, area.y},
        {0, area.y + area.height, target->w, target->h - area.y - area.height},
        {0, area.y, area.x, area.height},
        {area.x + area.width, area.y, target->w - area.x - area.width, area.height},
    };
    for (const SDL_Rect &bar : bars) {
        if (bar.w > 0 && bar.h > 0)
            SDL_FillRect(target, &bar, black);
    }
    draw_source_rect(0, 0, screen_width, screen_height);
    update_rects.clear();
    update_rects.push_back({0, 0, target->w, target->h});
}

// The tiles that changed since the last frame presented, among `candidates` (the others are
// known not to have changed).
void draw_changes(const TileMask &candidates) {
    TileMask changed{};
    for (int band = 0; band < tile_rows; ++band) {
        const int top = band * tile_size;
        changed.rows[band] =
            changed_tiles(backbuffer, shown_frame, top, std::min(screen_height - top, tile_size),
                          candidates.rows[band]);
    }
    for_each_tile_run(changed, [](int x, int y, int width, int height) {
        draw_source_rect(x, y, width, height);
    });
}

TileMask all_tiles() {
    TileMask all{};
    mark_tiles(all, 0, 0, screen_width, screen_height);
    return all;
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
        flags = SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN;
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
    window = SDL_CreateWindow(window_title, x, y, width, height, flags);
    if (window && request == DisplayRequest::fullscreen) {
        if (!mark_fullscreen_before_mapping(window) &&
            SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
            close_window();
            return false;
        }
        SDL_ShowWindow(window);
    }
    if (!window || !prepare_canvas()) {
        close_window();
        return false;
    }
    // The game draws its own pointer; the desktop's shows again on the black around the picture.
    SDL_ShowCursor(SDL_DISABLE);
    redraw_all = true;
    return true;
}

bool desktop_events_pending() {
    return x_events_pending(window);
}

PictureArea picture_area() {
    return area;
}

SDL_Window *game_window() {
    return window;
}

SDL_Surface *window_surface() {
    return window ? canvas : nullptr;
}

void window_changed() {
    redraw_all = true;
}

void prepare_picture(const TileMask *candidates) {
    update_rects.clear();
    if (!window)
        return;
    if (!shown_frame) {
        shown_frame = create_bitmap(screen_width, screen_height);
        populate_pages(shown_frame);
    }
    if (shared_canvas)
        canvas = next_shared_canvas();
    if (redraw_all || !window_current) {
        if (redraw_all && !prepare_canvas()) {
            window_current = false;
            return;
        }
        draw_everything();
        redraw_all = false;
    } else {
        draw_changes(candidates ? *candidates : all_tiles());
    }
    window_current = true;
    if (update_rects.empty())
        return;
    if (converted) {
        for (SDL_Rect &rect : update_rects)
            SDL_BlitSurface(converted, &rect, canvas, &rect);
    }
    if (update_rects.size() > max_update_rects) {
        update_rects.clear();
        update_rects.push_back({0, 0, canvas->w, canvas->h});
    }
}

void show_picture(bool) {
    // A window surface has no retrace to wait for: the intro's frames go out like any other.
    // The frame goes out first, the moment its slot comes; the desktop's events are taken after
    // it, for the next frame to read.
    if (window && !update_rects.empty()) {
        if (shared_canvas)
            send_shared_canvas(update_rects.data(), static_cast<int>(update_rects.size()));
        else
            SDL_UpdateWindowSurfaceRects(window, update_rects.data(),
                                         static_cast<int>(update_rects.size()));
        update_rects.clear();
    }
    pump_events();
}

void show_same_picture(std::chrono::milliseconds event_wait) {
    if (window && redraw_all) {
        prepare_picture(nullptr);
        show_picture(false);
        return;
    }
    if (window && event_wait.count() > 0)
        SDL_WaitEventTimeout(nullptr, static_cast<int>(event_wait.count()));
    pump_events();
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
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, window_title, text, nullptr);
    if (window) {
        SDL_ShowWindow(window);
        redraw_all = true;
    }
}
