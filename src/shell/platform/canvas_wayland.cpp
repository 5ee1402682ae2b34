// The window's picture in memory shared with the Wayland compositor: SDL 2 gives a Wayland window
// no surface of pixels without drawing through OpenGL, which without a GPU costs more than the
// game. Two buffers, drawn into and shown in turns. A buffer shown is whole on the screen, so
// before a buffer is drawn into again it is brought up to date with what the other one showed
// since. Not to be had when the window is not on Wayland or the compositor shares no memory.
#include "shell/platform/canvas_backend.h"

#include <SDL_syswm.h>

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstring>
#include <vector>

namespace {
constexpr int bytes_per_pixel = 4;

// One of the two buffers: its place in the shared memory, and the same pixels as an SDL surface.
struct WaylandBuffer {
    wl_buffer *buffer = nullptr;
    SDL_Surface *surface = nullptr;
    bool held = false; // the compositor has it and has not given it back yet
};

wl_display *display = nullptr;
wl_surface *window_surface = nullptr;
int buffer_width = 0;
int buffer_height = 0;
// Ours, apart from SDL's: the shared-memory global and the buffers' returns come on it, and
// waiting for them never runs SDL's handlers.
wl_event_queue *queue = nullptr;
wl_shm *shared_memory = nullptr;
void *pixels = nullptr;
size_t pixels_size = 0;
WaylandBuffer buffers[2];
int drawing = 0;
// What the last buffer shown changed, for the other to take before it is drawn into.
std::vector<SDL_Rect> changed_since;

void note_global(void *, wl_registry *registry, uint32_t name, const char *interface, uint32_t) {
    if (std::strcmp(interface, wl_shm_interface.name) == 0 && !shared_memory)
        shared_memory =
            static_cast<wl_shm *>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
}
void forget_global(void *, wl_registry *, uint32_t) {}
const wl_registry_listener registry_listener = {note_global, forget_global};

void note_release(void *data, wl_buffer *) {
    static_cast<WaylandBuffer *>(data)->held = false;
}
const wl_buffer_listener buffer_listener = {note_release};

bool wayland_window(SDL_Window *window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WAYLAND)
        return false;
    display = info.info.wl.display;
    window_surface = info.info.wl.surface;
    return display && window_surface;
}

void close() {
    for (WaylandBuffer &buffer : buffers) {
        if (buffer.surface)
            SDL_FreeSurface(buffer.surface);
        if (buffer.buffer)
            wl_buffer_destroy(buffer.buffer);
        buffer = WaylandBuffer{};
    }
    if (pixels)
        munmap(pixels, pixels_size);
    pixels = nullptr;
    if (shared_memory)
        wl_shm_destroy(shared_memory);
    shared_memory = nullptr;
    if (queue)
        wl_event_queue_destroy(queue);
    queue = nullptr;
    changed_since.clear();
    buffer_width = 0;
    buffer_height = 0;
}

// The first buffer is the one to draw into next.
bool open_buffers(SDL_Window *window, int width, int height) {
    close();
    if (!wayland_window(window) || width <= 0 || height <= 0)
        return false;
    queue = wl_display_create_queue(display);
    wl_registry *registry = wl_display_get_registry(display);
    wl_proxy_set_queue(reinterpret_cast<wl_proxy *>(registry), queue);
    wl_registry_add_listener(registry, &registry_listener, nullptr);
    wl_display_roundtrip_queue(display, queue);
    wl_registry_destroy(registry);
    if (!shared_memory) {
        close();
        return false;
    }
    const int stride = width * bytes_per_pixel;
    const size_t buffer_size = static_cast<size_t>(stride) * height;
    pixels_size = 2 * buffer_size;
    const int memory = memfd_create("zodi-canvas", MFD_CLOEXEC);
    if (memory < 0 || ftruncate(memory, static_cast<off_t>(pixels_size)) != 0) {
        if (memory >= 0)
            ::close(memory);
        close();
        return false;
    }
    pixels = mmap(nullptr, pixels_size, PROT_READ | PROT_WRITE, MAP_SHARED, memory, 0);
    if (pixels == MAP_FAILED) {
        pixels = nullptr;
        ::close(memory);
        close();
        return false;
    }
    wl_shm_pool *pool = wl_shm_create_pool(shared_memory, memory, static_cast<int>(pixels_size));
    ::close(memory);
    for (int i = 0; i < 2; ++i) {
        WaylandBuffer &buffer = buffers[i];
        buffer.buffer = wl_shm_pool_create_buffer(pool, static_cast<int>(i * buffer_size), width,
                                                  height, stride, WL_SHM_FORMAT_XRGB8888);
        wl_buffer_add_listener(buffer.buffer, &buffer_listener, &buffer);
        buffer.surface = SDL_CreateRGBSurfaceWithFormatFrom(
            static_cast<unsigned char *>(pixels) + i * buffer_size, width, height, 32, stride,
            SDL_PIXELFORMAT_RGB888);
    }
    wl_shm_pool_destroy(pool);
    if (!buffers[0].surface || !buffers[1].surface) {
        close();
        return false;
    }
    drawing = 0;
    changed_since.clear();
    buffer_width = width;
    buffer_height = height;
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
    if (!(pixels && width == buffer_width && height == buffer_height) &&
        !open_buffers(window, width, height))
        return false;
    int point_width = 0;
    int point_height = 0;
    SDL_GetWindowSize(window, &point_width, &point_height);
    planned->format = buffers[0].surface->format;
    planned->drawn = fit_picture(width, height);
    planned->shown = area_in_points(planned->drawn, width, height, point_width, point_height);
    return true;
}

// The one not shown last, up to date.
SDL_Surface *take() {
    WaylandBuffer &next = buffers[drawing];
    // Almost always given back long since; when not, wait for it rather than draw under the
    // compositor's eyes.
    wl_display_dispatch_queue_pending(display, queue);
    while (next.held && wl_display_dispatch_queue(display, queue) >= 0) {
    }
    const SDL_Surface *shown = buffers[1 - drawing].surface;
    for (const SDL_Rect &rect : changed_since) {
        for (int row = rect.y; row < rect.y + rect.h; ++row) {
            const size_t offset = static_cast<size_t>(row) * shown->pitch +
                                  static_cast<size_t>(rect.x) * bytes_per_pixel;
            std::memcpy(static_cast<unsigned char *>(next.surface->pixels) + offset,
                        static_cast<const unsigned char *>(shown->pixels) + offset,
                        static_cast<size_t>(rect.w) * bytes_per_pixel);
        }
    }
    changed_since.clear();
    return next.surface;
}

void send(const SDL_Rect *rects, int count) {
    WaylandBuffer &shown = buffers[drawing];
    wl_surface_attach(window_surface, shown.buffer, 0, 0);
    for (int i = 0; i < count; ++i)
        wl_surface_damage_buffer(window_surface, rects[i].x, rects[i].y, rects[i].w, rects[i].h);
    wl_surface_commit(window_surface);
    wl_display_flush(display);
    shown.held = true;
    changed_since.assign(rects, rects + count);
    drawing = 1 - drawing;
}

// The one shown last: the one that take gives next has the same pixels, once brought up to date.
SDL_Surface *shown() {
    return buffers[1 - drawing].surface;
}

void forget_textures() {}
} // namespace

const CanvasBackend wayland_canvas = {false, open, plan, take, send, shown, forget_textures, close};
