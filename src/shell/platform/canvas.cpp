#include "shell/platform/canvas.h"

#include "shell/globals.h"
#include "shell/picture/scale.h"
#include "shell/platform/platform.h"

#include <cstring>
#include <vector>

namespace {
// More rectangles than this in one frame go out as one: the window's whole picture.
constexpr size_t max_update_rects = 512;

// What the canvas keeps from one frame to the next, for the game's one window.
struct Canvas {
    SDL_Window *window = nullptr;
    const CanvasBackend *backend = nullptr; // the way the window's picture is made
    // The picture for the window's present size; the picture's own size until there is a
    // window.
    CanvasPlan plan = {
        nullptr, {0, 0, screen_width, screen_height}, {0, 0, screen_width, screen_height}};
    SDL_Surface *target = nullptr; // what this frame's picture is drawn into
    bool redraw_all = true;        // after a new window, a resize or an exposure
    // The window shows the last frame presented: false until a present has been made, or after
    // one that could not be. The next frame is then sent whole.
    bool window_current = false;
    AxisPlan column_plan;
    AxisPlan row_plan;
    PixelColours colours;            // 16-bit pixel to the target's 32-bit pixel
    std::vector<uint32_t> row_cache; // by scale_area
    std::vector<SDL_Rect> update_rects;
};
Canvas canvas;

// A 5- or 6-bit level in the target's `field`, as wide as the field is: its bits repeated from
// the top, so that the top 8 bits of a 10-bit field hold what an 8-bit one does.
uint32_t widen(uint32_t value, int bits, uint32_t field) {
    if (field == 0)
        return 0;
    int shift = 0;
    for (uint32_t rest = field; !(rest & 1); rest >>= 1)
        ++shift;
    int width = 0;
    for (uint32_t rest = field >> shift; rest & 1; rest >>= 1)
        ++width;
    uint64_t level = 0;
    int filled = 0;
    for (; filled < width; filled += bits)
        level = level << bits | value;
    return static_cast<uint32_t>(level >> (filled - width)) << shift;
}

// The target pixel of a 16-bit pixel of the game library's layout. Not SDL_MapRGB: it takes
// 8-bit levels, and cannot fill a field of 10 bits.
uint32_t target_pixel(const uint32_t fields[3], int pixel) {
    return widen((pixel >> _rgb_r_shift_16) & 0x1f, 5, fields[0]) |
           widen((pixel >> _rgb_g_shift_16) & 0x3f, 6, fields[1]) |
           widen((pixel >> _rgb_b_shift_16) & 0x1f, 5, fields[2]);
}

void make_colour_tables(const SDL_PixelFormat *format) {
    canvas.colours.fields[0] = format->Rmask;
    canvas.colours.fields[1] = format->Gmask;
    canvas.colours.fields[2] = format->Bmask;
    for (int byte = 0; byte < 256; ++byte) {
        canvas.colours.low[byte] = target_pixel(canvas.colours.fields, byte);
        canvas.colours.high[byte] = target_pixel(canvas.colours.fields, byte << 8);
    }
    note_layout(canvas.colours);
}

// Opens the first backend from `first` on in the platform's list that the window can have.
bool open_backend_from(const CanvasBackend *const *first, bool gpu_allowed) {
    for (const CanvasBackend *const *candidate = first; *candidate; ++candidate) {
        if ((*candidate)->needs_gpu_window && !gpu_allowed)
            continue;
        if ((*candidate)->open(canvas.window)) {
            canvas.backend = *candidate;
            return true;
        }
    }
    canvas.backend = nullptr;
    return false;
}

// Plans the picture for the window's present size. A backend that cannot make it at this size
// hands over to the next one in the list; the last one stays, to try again at the next frame.
bool plan_picture() {
    while (!canvas.backend->plan(canvas.window, &canvas.plan)) {
        const CanvasBackend *const *failed = canvas_backends();
        while (*failed != canvas.backend)
            ++failed;
        if (!failed[1])
            return false;
        canvas.backend->close();
        if (!open_backend_from(failed + 1, false)) {
            canvas.backend = *failed;
            canvas.backend->open(canvas.window);
            return false;
        }
    }
    make_colour_tables(canvas.plan.format);
    canvas.column_plan = plan_axis(screen_width, canvas.plan.drawn.width);
    canvas.row_plan = plan_axis(screen_height, canvas.plan.drawn.height);
    return true;
}

// Scales a rectangle of the source onto the target, and notes the target's rectangle to send.
void draw_source_rect(const SourcePixels &source, int x, int y, int width, int height) {
    const PictureArea &area = canvas.plan.drawn;
    int x0 = x;
    int x1 = x + width;
    int y0 = y;
    int y1 = y + height;
    // At the picture's own size a source pixel is a target pixel: nothing to look up.
    if (area.width != screen_width || area.height != screen_height) {
        target_span(canvas.column_plan, x, x + width, &x0, &x1);
        target_span(canvas.row_plan, y, y + height, &y0, &y1);
    }
    if (x0 >= x1 || y0 >= y1)
        return;
    const TargetPixels surface = {static_cast<uint32_t *>(canvas.target->pixels),
                                  canvas.target->pitch};
    scale_area(source, {surface.row(area.y) + area.x, surface.pitch}, canvas.column_plan,
               canvas.row_plan, canvas.colours, x0, y0, x1, y1, canvas.row_cache);
    canvas.update_rects.push_back({area.x + x0, area.y + y0, x1 - x0, y1 - y0});
}

// The whole target, the source and black around it: nothing is left to redraw.
void draw_everything(const SourcePixels &source) {
    const PictureArea &area = canvas.plan.drawn;
    // Black only around the picture: the picture covers the rest. Black as the picture's own
    // black pixels are, with no bits beyond the target's fields.
    const Uint32 black = canvas.colours.of(0);
    const SDL_Rect bars[] = {
        {0, 0, canvas.target->w, area.y},
        {0, area.y + area.height, canvas.target->w, canvas.target->h - area.y - area.height},
        {0, area.y, area.x, area.height},
        {area.x + area.width, area.y, canvas.target->w - area.x - area.width, area.height},
    };
    for (const SDL_Rect &bar : bars) {
        if (bar.w > 0 && bar.h > 0)
            SDL_FillRect(canvas.target, &bar, black);
    }
    draw_source_rect(source, 0, 0, screen_width, screen_height);
    canvas.update_rects.clear();
    canvas.update_rects.push_back({0, 0, canvas.target->w, canvas.target->h});
    canvas.redraw_all = false;
}

// Sends the rectangles drawn to the window.
void send_rects() {
    if (!canvas.update_rects.empty())
        canvas.backend->send(canvas.update_rects.data(),
                             static_cast<int>(canvas.update_rects.size()));
}

// The target to draw into, the picture planned afresh after a change; false when there is none.
bool take_target() {
    if (canvas.redraw_all && !plan_picture())
        return false;
    canvas.target = canvas.backend->take();
    return canvas.target != nullptr;
}
} // namespace

bool open_canvas(SDL_Window *game_window, bool gpu_allowed) {
    canvas.window = game_window;
    canvas.redraw_all = true;
    return open_backend_from(canvas_backends(), gpu_allowed) && plan_picture();
}

void close_canvas() {
    if (canvas.backend)
        canvas.backend->close();
    canvas.backend = nullptr;
    canvas.target = nullptr;
    canvas.window = nullptr;
    canvas.window_current = false;
    canvas.update_rects.clear();
}

PictureArea picture_area() {
    return canvas.plan.shown;
}

SDL_Surface *window_surface() {
    return canvas.backend ? canvas.backend->shown() : nullptr;
}

void window_changed() {
    canvas.redraw_all = true;
}

void renderer_reset(bool textures_lost) {
    if (canvas.backend && textures_lost)
        canvas.backend->forget_textures();
    canvas.redraw_all = true;
}

void send_picture(const SourcePixels &source, const std::vector<PixelRect> &rects, void (*wait)()) {
    // Too many rectangles go as the whole picture, drawn afresh: a shared picture may hold an
    // older frame wherever this one was not drawn into it.
    const bool whole =
        canvas.redraw_all || !canvas.window_current || rects.size() > max_update_rects;
    canvas.update_rects.clear();
    canvas.window_current = canvas.backend && take_target();
    if (canvas.window_current && whole) {
        draw_everything(source);
    } else if (canvas.window_current) {
        for (const PixelRect &rect : rects)
            draw_source_rect(source, rect.x, rect.y, rect.width, rect.height);
    }
    if (wait)
        wait();
    send_rects();
}

void repaint_changed_window(const SourcePixels &shown) {
    if (!canvas.backend || !canvas.redraw_all || !canvas.window_current)
        return;
    canvas.update_rects.clear();
    if (!take_target()) {
        canvas.window_current = false;
        return;
    }
    draw_everything(shown);
    send_rects();
}
