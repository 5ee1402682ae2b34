#include "shell/platform/canvas.h"

#include "shell/globals.h"
#include "shell/platform/canvas_backend.h"
#include "shell/platform/picture_scale.h"
#include "shell/platform/prefault.h"

#include <cstring>
#include <vector>

namespace {
// More rectangles than this in one frame go out as one: the window's whole picture.
constexpr size_t max_update_rects = 512;

SDL_Window *window = nullptr;
const CanvasBackend *backend = nullptr; // the way the window's picture is made
// A copy of the last frame presented: only what differs from it is scaled and sent again.
BITMAP *shown_frame = nullptr;
// The picture for the window's present size; the picture's own size until there is a window.
CanvasPlan plan = {
    nullptr, {0, 0, screen_width, screen_height}, {0, 0, screen_width, screen_height}};
SDL_Surface *target = nullptr; // what this frame's picture is drawn into
bool redraw_all = true;        // after a new window, a resize or an exposure
// The window and shown_frame show the last frame presented: false until a present has been
// made, or after one that could not be. The next frame is then sent whole.
bool window_current = false;
AxisPlan column_plan;
AxisPlan row_plan;
PixelColours colours;            // 16-bit pixel to the target's 32-bit pixel
std::vector<uint32_t> row_cache; // by scale_area
std::vector<SDL_Rect> update_rects;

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
    colours.fields[0] = format->Rmask;
    colours.fields[1] = format->Gmask;
    colours.fields[2] = format->Bmask;
    for (int byte = 0; byte < 256; ++byte) {
        colours.low[byte] = target_pixel(colours.fields, byte);
        colours.high[byte] = target_pixel(colours.fields, byte << 8);
    }
    note_layout(colours);
}

// Opens the first backend from `first` on in the platform's list that the window can have.
bool open_backend_from(const CanvasBackend *const *first, bool gpu_allowed) {
    for (const CanvasBackend *const *candidate = first; *candidate; ++candidate) {
        if ((*candidate)->needs_gpu_window && !gpu_allowed)
            continue;
        if ((*candidate)->open(window)) {
            backend = *candidate;
            return true;
        }
    }
    backend = nullptr;
    return false;
}

// Plans the picture for the window's present size. A backend that cannot make it at this size
// hands over to the next one in the list; the last one stays, to try again at the next frame.
bool plan_picture() {
    while (!backend->plan(window, &plan)) {
        const CanvasBackend *const *failed = canvas_backends();
        while (*failed != backend)
            ++failed;
        if (!failed[1])
            return false;
        backend->close();
        if (!open_backend_from(failed + 1, false)) {
            backend = *failed;
            backend->open(window);
            return false;
        }
    }
    make_colour_tables(plan.format);
    column_plan = plan_axis(screen_width, plan.drawn.width);
    row_plan = plan_axis(screen_height, plan.drawn.height);
    return true;
}

// The copy of what the window shows, row by row: the rectangles are mostly a tile or two wide,
// where a blit's own work for each row costs more than the copy.
void copy_to_shown_frame(BITMAP *frame, int x, int y, int width, int height) {
    if (frame == shown_frame)
        return;
    const size_t row_bytes = static_cast<size_t>(width) * sizeof(uint16_t);
    for (int row = y; row < y + height; ++row)
        std::memcpy(reinterpret_cast<uint16_t *>(shown_frame->line[row]) + x,
                    reinterpret_cast<const uint16_t *>(frame->line[row]) + x, row_bytes);
}

// Scales source rectangle [x, x + width) x [y, y + height) of `frame` onto the target and notes
// the target's rectangle to send; a frame other than shown_frame is copied into it there.
void draw_source_rect(BITMAP *frame, int x, int y, int width, int height) {
    const SourcePixels source = {reinterpret_cast<const uint16_t *const *>(frame->line),
                                 screen_width, screen_height};
    const PictureArea &area = plan.drawn;
    int x0 = x;
    int x1 = x + width;
    int y0 = y;
    int y1 = y + height;
    // At the picture's own size a source pixel is a target pixel: nothing to look up.
    if (area.width != screen_width || area.height != screen_height) {
        target_span(column_plan, x, x + width, &x0, &x1);
        target_span(row_plan, y, y + height, &y0, &y1);
    }
    if (x0 >= x1 || y0 >= y1)
        return;
    auto *corner = reinterpret_cast<uint32_t *>(static_cast<unsigned char *>(target->pixels) +
                                                area.y * target->pitch) +
                   area.x;
    scale_area(source, {corner, target->pitch}, column_plan, row_plan, colours, x0, y0, x1, y1,
               row_cache);
    copy_to_shown_frame(frame, x, y, width, height);
    update_rects.push_back({area.x + x0, area.y + y0, x1 - x0, y1 - y0});
}

// The whole target: `frame`, and black around it.
void draw_everything(BITMAP *frame) {
    const PictureArea &area = plan.drawn;
    // Black only around the picture: the picture covers the rest. Black as the picture's own
    // black pixels are, with no bits beyond the target's fields.
    const Uint32 black = colours.of(0);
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
    draw_source_rect(frame, 0, 0, screen_width, screen_height);
    update_rects.clear();
    update_rects.push_back({0, 0, target->w, target->h});
}

// The picture planned afresh where the window changed, and the target to draw into; false when
// the window gives none.
bool take_target() {
    if (redraw_all && !plan_picture())
        return false;
    target = backend->take();
    return target != nullptr;
}
} // namespace

bool open_canvas(SDL_Window *game_window, bool gpu_allowed) {
    window = game_window;
    redraw_all = true;
    return open_backend_from(canvas_backends(), gpu_allowed) && plan_picture();
}

void close_canvas() {
    if (backend)
        backend->close();
    backend = nullptr;
    target = nullptr;
    window = nullptr;
    window_current = false;
    update_rects.clear();
}

BITMAP *presented_frame() {
    if (!shown_frame) {
        shown_frame = create_bitmap(screen_width, screen_height);
        prefault_pages(shown_frame);
    }
    return shown_frame;
}

PictureArea picture_area() {
    return plan.shown;
}

SDL_Surface *window_surface() {
    return backend ? backend->shown() : nullptr;
}

void window_changed() {
    redraw_all = true;
}

void renderer_reset(bool textures_lost) {
    if (backend && textures_lost)
        backend->forget_textures();
    redraw_all = true;
}

void prepare_picture(BITMAP *frame, const SDL_Rect *rects, int count) {
    update_rects.clear();
    presented_frame();
    if (!backend)
        return;
    const bool whole = redraw_all || !window_current;
    if (!take_target()) {
        window_current = false;
        return;
    }
    if (whole) {
        draw_everything(frame);
        redraw_all = false;
    } else {
        for (int i = 0; i < count; ++i)
            draw_source_rect(frame, rects[i].x, rects[i].y, rects[i].w, rects[i].h);
        // Too many to send one by one: the whole picture, drawn afresh, for a shared picture
        // may hold an older frame wherever this one was not drawn into it.
        if (update_rects.size() > max_update_rects)
            draw_everything(frame);
    }
    window_current = true;
}

void send_picture() {
    if (backend && !update_rects.empty()) {
        backend->send(update_rects.data(), static_cast<int>(update_rects.size()));
        update_rects.clear();
    }
}

void repaint_changed_window() {
    if (!backend || !redraw_all || !window_current)
        return;
    update_rects.clear();
    if (!take_target()) {
        window_current = false;
        return;
    }
    draw_everything(shown_frame);
    redraw_all = false;
    send_picture();
}
