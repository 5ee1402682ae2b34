// The window's picture in memory shared with the Wayland compositor: SDL 2 gives a Wayland window
// no surface of pixels without drawing through OpenGL, which without a GPU costs more than the
// game. Two buffers, drawn into and shown in turns. A buffer shown is whole on the screen, so
// before a buffer is drawn into again it is brought up to date with what the other one showed
// since. Not to be had when the window is not on Wayland or the compositor shares no memory.
#include "shell/platform/canvas.h"
#include "shell/platform/platform.h"

#include <SDL_syswm.h>

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstring>
#include <optional>
#include <vector>

namespace {
constexpr int bytes_per_pixel = 4;

// One of the two buffers: its place in the shared memory, and the same pixels as an SDL surface.
struct WaylandBuffer {
    wl_buffer *buffer = nullptr;
    SDL_Surface *surface = nullptr;
    bool held = false; // the compositor has it and has not given it back yet
};

// Everything this way holds between calls, from the buffers made to their close.
struct SharedBuffers {
    wl_display *display = nullptr; // SDL's, as is the window's surface
    wl_surface *window_surface = nullptr;
    int buffer_width = 0;
    int buffer_height = 0;
    // Ours, apart from SDL's: the shared-memory global and the buffers' returns come on it, and
    // waiting for them never runs SDL's handlers.
    wl_event_queue *queue = nullptr;
    wl_shm *shared_memory = nullptr;
    void *pixels = nullptr;
    size_t pixels_size = 0;
    // Their listener holds their addresses: the record stays where it was made until its close.
    WaylandBuffer buffers[2];
    int drawing = 0;
    // What the last buffer shown changed, for the other to take before it is drawn into.
    std::vector<SDL_Rect> changed_since;
};

// The buffers and the compositor's objects; none while this way is closed or could not be had.
// In place, and at exit only its list of rectangles is freed: the game may end without closing
// the canvas, and what the record points to then stays where the leak checker finds it.
std::optional<SharedBuffers> shared;

// The record comes as the listener's data: a C callback, it can be given nothing else of ours.
void note_global(void *data, wl_registry *registry, uint32_t name, const char *interface,
                 uint32_t) {
    auto &state = *static_cast<SharedBuffers *>(data);
    if (std::strcmp(interface, wl_shm_interface.name) == 0 && !state.shared_memory)
        state.shared_memory =
            static_cast<wl_shm *>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
}
void forget_global(void *, wl_registry *, uint32_t) {}
const wl_registry_listener registry_listener = {note_global, forget_global};

void note_release(void *data, wl_buffer *) {
    static_cast<WaylandBuffer *>(data)->held = false;
}
const wl_buffer_listener buffer_listener = {note_release};

// The window's display and surface; false when the window is not on Wayland.
bool wayland_window(SDL_Window *window, wl_display **display, wl_surface **surface) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WAYLAND)
        return false;
    *display = info.info.wl.display;
    *surface = info.info.wl.surface;
    return *display && *surface;
}

void close() {
    if (!shared)
        return;
    SharedBuffers &state = *shared;
    for (WaylandBuffer &buffer : state.buffers) {
        if (buffer.surface)
            SDL_FreeSurface(buffer.surface);
        if (buffer.buffer)
            wl_buffer_destroy(buffer.buffer);
    }
    if (state.pixels)
        munmap(state.pixels, state.pixels_size);
    if (state.shared_memory)
        wl_shm_destroy(state.shared_memory);
    if (state.queue)
        wl_event_queue_destroy(state.queue);
    shared.reset();
}

// The first buffer is the one to draw into next.
bool open_buffers(SDL_Window *window, int width, int height) {
    close();
    wl_display *display = nullptr;
    wl_surface *window_surface = nullptr;
    if (!wayland_window(window, &display, &window_surface) || width <= 0 || height <= 0)
        return false;
    SharedBuffers &state = shared.emplace();
    state.display = display;
    state.window_surface = window_surface;
    state.queue = wl_display_create_queue(display);
    wl_registry *registry = wl_display_get_registry(display);
    wl_proxy_set_queue(reinterpret_cast<wl_proxy *>(registry), state.queue);
    wl_registry_add_listener(registry, &registry_listener, &state);
    wl_display_roundtrip_queue(display, state.queue);
    wl_registry_destroy(registry);
    if (!state.shared_memory) {
        close();
        return false;
    }
    const int stride = width * bytes_per_pixel;
    const size_t buffer_size = static_cast<size_t>(stride) * height;
    state.pixels_size = 2 * buffer_size;
    const int memory = memfd_create("zodi-canvas", MFD_CLOEXEC);
    if (memory < 0 || ftruncate(memory, static_cast<off_t>(state.pixels_size)) != 0) {
        if (memory >= 0)
            ::close(memory);
        close();
        return false;
    }
    void *pixels = mmap(nullptr, state.pixels_size, PROT_READ | PROT_WRITE, MAP_SHARED, memory, 0);
    if (pixels == MAP_FAILED) {
        ::close(memory);
        close();
        return false;
    }
    state.pixels = pixels;
    wl_shm_pool *pool =
        wl_shm_create_pool(state.shared_memory, memory, static_cast<int>(state.pixels_size));
    ::close(memory);
    for (int i = 0; i < 2; ++i) {
        WaylandBuffer &buffer = state.buffers[i];
        buffer.buffer = wl_shm_pool_create_buffer(pool, static_cast<int>(i * buffer_size), width,
                                                  height, stride, WL_SHM_FORMAT_XRGB8888);
        wl_buffer_add_listener(buffer.buffer, &buffer_listener, &buffer);
        buffer.surface = SDL_CreateRGBSurfaceWithFormatFrom(
            static_cast<unsigned char *>(pixels) + i * buffer_size, width, height, 32, stride,
            SDL_PIXELFORMAT_RGB888);
    }
    wl_shm_pool_destroy(pool);
    if (!state.buffers[0].surface || !state.buffers[1].surface) {
        close();
        return false;
    }
    state.buffer_width = width;
    state.buffer_height = height;
    return true;
}

// The buffers are the window's real pixels: more than its points on a scaled output, where SDL
// has the surface's buffer scale set to match.
bool open(SDL_Window *window) {
    int width = 0;
    int height = 0;
    SDL_GetWindowSizeInPixels(window, &width, &height);
    return open_buffers(window, width, height);
}

// Buffers of a new size where the window's changed.
bool plan(SDL_Window *window, CanvasPlan *planned) {
    int width = 0;
    int height = 0;
    SDL_GetWindowSizeInPixels(window, &width, &height);
    if (!(shared && width == shared->buffer_width && height == shared->buffer_height) &&
        !open_buffers(window, width, height))
        return false;
    int point_width = 0;
    int point_height = 0;
    SDL_GetWindowSize(window, &point_width, &point_height);
    planned->format = shared->buffers[0].surface->format;
    planned->drawn = fit_picture(width, height);
    planned->shown = area_in_points(planned->drawn, width, height, point_width, point_height);
    return true;
}

// The one not shown last, up to date.
SDL_Surface *take() {
    if (!shared)
        return nullptr;
    SharedBuffers &state = *shared;
    WaylandBuffer &next = state.buffers[state.drawing];
    // Almost always given back long since; when not, wait for it rather than draw under the
    // compositor's eyes.
    wl_display_dispatch_queue_pending(state.display, state.queue);
    while (next.held && wl_display_dispatch_queue(state.display, state.queue) >= 0) {
    }
    const SDL_Surface *shown = state.buffers[1 - state.drawing].surface;
    for (const SDL_Rect &rect : state.changed_since) {
        for (int row = rect.y; row < rect.y + rect.h; ++row) {
            const size_t offset = static_cast<size_t>(row) * shown->pitch +
                                  static_cast<size_t>(rect.x) * bytes_per_pixel;
            std::memcpy(static_cast<unsigned char *>(next.surface->pixels) + offset,
                        static_cast<const unsigned char *>(shown->pixels) + offset,
                        static_cast<size_t>(rect.w) * bytes_per_pixel);
        }
    }
    state.changed_since.clear();
    return next.surface;
}

void send(const SDL_Rect *rects, int count) {
    if (!shared)
        return;
    SharedBuffers &state = *shared;
    WaylandBuffer &shown = state.buffers[state.drawing];
    wl_surface_attach(state.window_surface, shown.buffer, 0, 0);
    for (int i = 0; i < count; ++i)
        wl_surface_damage_buffer(state.window_surface, rects[i].x, rects[i].y, rects[i].w,
                                 rects[i].h);
    wl_surface_commit(state.window_surface);
    wl_display_flush(state.display);
    shown.held = true;
    state.changed_since.assign(rects, rects + count);
    state.drawing = 1 - state.drawing;
}

// The one shown last: the one that take gives next has the same pixels, once brought up to date.
SDL_Surface *shown() {
    return shared ? shared->buffers[1 - shared->drawing].surface : nullptr;
}

void forget_textures() {}
} // namespace

const CanvasBackend wayland_canvas = {false, open, plan, take, send, shown, forget_textures, close};
