#include "shell/platform/canvas.h"

#include "shell/globals.h"
#include "shell/platform/gpu_canvas.h"
#include "shell/platform/pages.h"
#include "shell/platform/picture_scale.h"
#include "shell/platform/window_wayland.h"
#include "shell/platform/window_x11.h"

#include <allegro.h>

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {
// More rectangles than this in one frame go out as one: the window's whole picture.
constexpr size_t max_update_rects = 512;

SDL_Window *window = nullptr;
// What the window shows and how it was made. A copy of the last frame sent: only tiles that
// differ from it are scaled and sent again.
BITMAP *shown_frame = nullptr;
SDL_Surface *canvas = nullptr;    // the window's own surface
SDL_Surface *converted = nullptr; // a 32-bit canvas, for a window surface of another depth
bool shared_canvas = false;       // the canvas is shared with the X server, not SDL's
bool wayland_canvas = false;      // the canvas is shared with the Wayland compositor
// The GPU makes the window's picture: the rectangles to send are the picture's own, unscaled,
// turned into window pixels in gpu_stage.
bool on_gpu = false;
SDL_Surface *gpu_stage = nullptr;
bool redraw_all = true; // after a new window, a resize or an exposure
// The window and shown_frame show the last frame presented: false until a present has been
// made, or after one that could not be. The next frame is then sent whole.
bool window_current = false;
PictureArea area = {0, 0, screen_width, screen_height};
AxisPlan column_plan;
AxisPlan row_plan;
PixelColours colours;            // 16-bit pixel to the canvas's 32-bit pixel
std::vector<uint32_t> row_cache; // by scale_area
std::vector<SDL_Rect> update_rects;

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
// the GPU's textures where it draws, else a picture shared with the X server or the Wayland
// compositor where there is one, else SDL's window surface.
bool prepare_canvas() {
    if (on_gpu) {
        make_colour_tables(gpu_stage->format);
        column_plan = plan_axis(screen_width, screen_width);
        row_plan = plan_axis(screen_height, screen_height);
        return plan_gpu_canvas(&area);
    }
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window, &width, &height);
    const bool same_size = canvas && canvas->w == width && canvas->h == height;
    if (!((shared_canvas || wayland_canvas) && same_size)) {
        canvas = open_shared_canvas(window, width, height);
        shared_canvas = canvas != nullptr;
        wayland_canvas = false;
        if (!canvas) {
            canvas = open_wayland_canvas(window, width, height);
            wayland_canvas = canvas != nullptr;
        }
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

// Scales source rectangle [x, x + width) x [y, y + height) of `frame` onto the canvas and notes
// the window rectangle to send; a frame other than shown_frame is copied into it there.
void draw_source_rect(BITMAP *frame, int x, int y, int width, int height) {
    const SourcePixels source = {reinterpret_cast<const uint16_t *const *>(frame->line),
                                 screen_width, screen_height};
    if (on_gpu) {
        scale_area(source, {static_cast<uint32_t *>(gpu_stage->pixels), gpu_stage->pitch},
                   column_plan, row_plan, colours, x, y, x + width, y + height, row_cache);
        copy_to_shown_frame(frame, x, y, width, height);
        update_rects.push_back({x, y, width, height});
        return;
    }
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
    auto *corner = reinterpret_cast<uint32_t *>(static_cast<unsigned char *>(target->pixels) +
                                                area.y * target->pitch) +
                   area.x;
    scale_area(source, {corner, target->pitch}, column_plan, row_plan, colours, x0, y0, x1, y1,
               row_cache);
    copy_to_shown_frame(frame, x, y, width, height);
    update_rects.push_back({area.x + x0, area.y + y0, x1 - x0, y1 - y0});
}

// The whole window: `frame`, and black around it.
void draw_everything(BITMAP *frame) {
    if (on_gpu) {
        // The renderer puts the black around the picture in every frame it draws.
        update_rects.clear();
        draw_source_rect(frame, 0, 0, screen_width, screen_height);
        return;
    }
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
    draw_source_rect(frame, 0, 0, screen_width, screen_height);
    update_rects.clear();
    update_rects.push_back({0, 0, target->w, target->h});
}

// The tiles that changed since the last frame presented, among `candidates` (the others are
// known not to have changed).
void draw_changes(const TileMask &candidates) {
    const TileMask changed = changed_tiles(backbuffer, shown_frame, candidates);
    for_each_tile_run(changed, [](int x, int y, int width, int height) {
        draw_source_rect(backbuffer, x, y, width, height);
    });
}

// A picture shared with the server alternates with another: it is taken afresh for every
// picture made.
void take_canvas() {
    if (shared_canvas)
        canvas = next_shared_canvas();
    else if (wayland_canvas)
        canvas = next_wayland_canvas();
}

// What was drawn into the converted canvas goes to the window's own.
void convert_rects() {
    if (converted) {
        for (SDL_Rect &rect : update_rects)
            SDL_BlitSurface(converted, &rect, canvas, &rect);
    }
}
} // namespace

bool open_canvas(SDL_Window *game_window, bool gpu_allowed) {
    window = game_window;
    redraw_all = true;
    const PresentChoice choice = present_choice();
    on_gpu = gpu_allowed && choice != PresentChoice::cpu &&
             open_gpu_canvas(window, choice == PresentChoice::gpu);
    if (on_gpu && !gpu_stage) {
        gpu_stage = SDL_CreateRGBSurfaceWithFormat(0, screen_width, screen_height, 32,
                                                   SDL_PIXELFORMAT_RGB888);
        on_gpu = gpu_stage != nullptr;
    }
    if (!on_gpu)
        close_gpu_canvas();
    return prepare_canvas();
}

void close_canvas() {
    close_gpu_canvas();
    on_gpu = false;
    close_shared_canvas();
    shared_canvas = false;
    close_wayland_canvas();
    wayland_canvas = false;
    if (converted)
        SDL_FreeSurface(converted);
    converted = nullptr;
    canvas = nullptr;
    window = nullptr;
    window_current = false;
    update_rects.clear();
}

PictureArea picture_area() {
    return area;
}

SDL_Surface *window_surface() {
    return window ? canvas : nullptr;
}

void window_changed() {
    redraw_all = true;
}

void renderer_reset(bool textures_lost) {
    if (on_gpu && textures_lost)
        forget_gpu_textures();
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
    take_canvas();
    if (redraw_all || !window_current) {
        if (redraw_all && !prepare_canvas()) {
            window_current = false;
            return;
        }
        draw_everything(backbuffer);
        redraw_all = false;
    } else {
        draw_changes(candidates ? *candidates : all_tiles());
        // Too many to send one by one: the whole picture, drawn afresh, for a shared picture
        // may hold an older frame wherever this one was not drawn into it.
        if (update_rects.size() > max_update_rects)
            draw_everything(backbuffer);
    }
    window_current = true;
    convert_rects();
}

void send_picture() {
    if (window && !update_rects.empty()) {
        if (on_gpu) {
            update_gpu_picture(gpu_stage, update_rects);
            send_gpu_picture();
        } else if (shared_canvas)
            send_shared_canvas(update_rects.data(), static_cast<int>(update_rects.size()));
        else if (wayland_canvas)
            send_wayland_canvas(update_rects.data(), static_cast<int>(update_rects.size()));
        else
            SDL_UpdateWindowSurfaceRects(window, update_rects.data(),
                                         static_cast<int>(update_rects.size()));
        update_rects.clear();
    }
}

void repaint_changed_window() {
    if (!window || !redraw_all || !window_current)
        return;
    update_rects.clear();
    take_canvas();
    if (!prepare_canvas()) {
        window_current = false;
        return;
    }
    draw_everything(shown_frame);
    redraw_all = false;
    convert_rects();
    send_picture();
}
