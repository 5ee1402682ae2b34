// The window's picture drawn by the GPU through SDL's accelerated renderer: the 640x480 picture
// in a texture, updated where it changed, scaled up by a whole number with nearest filtering
// into a second texture and from there to the window with linear filtering: sharp pixels,
// smooth edges, and no scaling on the CPU. Not to be had where there is no GPU to draw with (no
// accelerated renderer, or one that draws in software such as Mesa's llvmpipe) unless the GPU
// is forced, or when it cannot be opened.
#include "shell/platform/canvas.h"

#include "shell/globals.h"
#include "shell/platform/platform.h"

#include <cstring>
#include <optional>
#include <type_traits>

namespace {
constexpr unsigned gl_renderer_name = 0x1F01; // GL_RENDERER
// Names that GL drivers drawing on the CPU give themselves.
constexpr const char *software_rasterisers[] = {"llvmpipe", "softpipe", "Software Rasterizer",
                                                "SwiftShader"};

// Everything this way holds between calls, from the renderer made to its close.
struct GpuPicture {
    SDL_Renderer *renderer = nullptr;
    SDL_Texture *picture = nullptr;       // the game's picture as it draws it
    SDL_Texture *sharp_picture = nullptr; // the picture at a whole multiple of its size
    int sharp_scale = 0;
    PictureArea area = {0, 0, screen_width, screen_height};
    // The picture at its own size in window pixels (SDL_PIXELFORMAT_RGB888: the colours are
    // turned from the game's as for the window surface, so that both ways show the same), the
    // rectangles sent going from here to the picture's texture.
    SDL_Surface *stage = nullptr;
};

// The renderer and what it draws with; none while this way is closed or could not be had.
// In place and with nothing to undo at exit: the game may end without closing the canvas, and
// what the record points to then stays where the leak checker finds it, as it always has.
static_assert(std::is_trivially_destructible_v<GpuPicture>);
std::optional<GpuPicture> gpu;

// Whether the renderer draws on the CPU after all: SDL's own software renderer, or a GL driver
// that rasterises in software (a desktop without a GPU, or a virtual one).
bool draws_in_software(SDL_Renderer *renderer) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0 || (info.flags & SDL_RENDERER_SOFTWARE) ||
        std::strcmp(info.name, "software") == 0)
        return true;
    if (std::strncmp(info.name, "opengl", 6) != 0)
        return false;
    using GetString = const unsigned char *(*)(unsigned);
    auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const auto *name =
        get_string ? reinterpret_cast<const char *>(get_string(gl_renderer_name)) : nullptr;
    if (!name)
        return true;
    for (const char *software : software_rasterisers) {
        if (std::strstr(name, software))
            return true;
    }
    return false;
}

bool make_picture_texture(GpuPicture &state) {
    state.picture = SDL_CreateTexture(state.renderer, SDL_PIXELFORMAT_RGB888,
                                      SDL_TEXTUREACCESS_STREAMING, screen_width, screen_height);
    if (state.picture)
        SDL_SetTextureScaleMode(state.picture, SDL_ScaleModeNearest);
    return state.picture != nullptr;
}

void release_textures(GpuPicture &state) {
    if (state.sharp_picture)
        SDL_DestroyTexture(state.sharp_picture);
    if (state.picture)
        SDL_DestroyTexture(state.picture);
    state.sharp_picture = nullptr;
    state.picture = nullptr;
    state.sharp_scale = 0;
}

void close() {
    if (!gpu)
        return;
    release_textures(*gpu);
    SDL_DestroyRenderer(gpu->renderer);
    if (gpu->stage)
        SDL_FreeSurface(gpu->stage);
    gpu.reset();
}

bool open(SDL_Window *window) {
    close();
    const PresentChoice choice = present_choice();
    if (choice == PresentChoice::cpu)
        return false;
    const bool forced = choice == PresentChoice::gpu;
    // Frames keep their own pace: the renderer waits for no retrace. Forced, it may be SDL's
    // software renderer where there is no other (SDL still tries the accelerated ones first).
    const Uint32 flags = SDL_RENDERER_TARGETTEXTURE | (forced ? 0 : SDL_RENDERER_ACCELERATED);
    SDL_Renderer *renderer = SDL_CreateRenderer(window, -1, flags);
    if (!renderer)
        return false;
    gpu.emplace();
    gpu->renderer = renderer;
    gpu->stage =
        SDL_CreateRGBSurfaceWithFormat(0, screen_width, screen_height, 32, SDL_PIXELFORMAT_RGB888);
    if ((!forced && draws_in_software(renderer)) || !make_picture_texture(*gpu) || !gpu->stage) {
        close();
        return false;
    }
    return true;
}

// The textures it lacks for the window's present size; the picture is drawn into the stage at
// its own size.
bool plan(SDL_Window *window, CanvasPlan *planned) {
    int width = 0;
    int height = 0;
    if (!gpu || SDL_GetRendererOutputSize(gpu->renderer, &width, &height) != 0)
        return false;
    GpuPicture &state = *gpu;
    int point_width = 0;
    int point_height = 0;
    SDL_GetWindowSize(window, &point_width, &point_height);
    if (!state.picture && !make_picture_texture(state))
        return false;
    state.area = fit_picture(width, height);
    const int scale = sharp_prescale(state.area);
    if (scale != state.sharp_scale || !state.sharp_picture) {
        if (state.sharp_picture)
            SDL_DestroyTexture(state.sharp_picture);
        state.sharp_picture =
            SDL_CreateTexture(state.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                              screen_width * scale, screen_height * scale);
        if (!state.sharp_picture) {
            state.sharp_scale = 0;
            return false;
        }
        SDL_SetTextureScaleMode(state.sharp_picture, SDL_ScaleModeLinear);
        state.sharp_scale = scale;
    }
    planned->format = state.stage->format;
    planned->drawn = {0, 0, screen_width, screen_height};
    planned->shown = area_in_points(state.area, width, height, point_width, point_height);
    return true;
}

SDL_Surface *take() {
    return gpu ? gpu->stage : nullptr;
}

// The rectangles into the picture's texture; then the picture to the window, black around it.
void send(const SDL_Rect *rects, int count) {
    if (!gpu || !gpu->picture || !gpu->sharp_picture)
        return;
    GpuPicture &state = *gpu;
    const SDL_Surface *stage = state.stage;
    for (int i = 0; i < count; ++i) {
        const SDL_Rect &rect = rects[i];
        const auto *corner = static_cast<const unsigned char *>(stage->pixels) +
                             rect.y * stage->pitch + rect.x * stage->format->BytesPerPixel;
        SDL_UpdateTexture(state.picture, &rect, corner, stage->pitch);
    }
    SDL_Renderer *renderer = state.renderer;
    SDL_SetRenderTarget(renderer, state.sharp_picture);
    SDL_RenderCopy(renderer, state.picture, nullptr, nullptr);
    SDL_SetRenderTarget(renderer, nullptr);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, SDL_ALPHA_OPAQUE);
    SDL_RenderClear(renderer);
    const SDL_Rect to = {state.area.x, state.area.y, state.area.width, state.area.height};
    SDL_RenderCopy(renderer, state.sharp_picture, nullptr, &to);
    SDL_RenderPresent(renderer);
}

// The renderer holds the window's pixels.
SDL_Surface *shown() {
    return nullptr;
}

void forget_textures() {
    if (gpu)
        release_textures(*gpu);
}
} // namespace

const CanvasBackend gpu_canvas = {true, open, plan, take, send, shown, forget_textures, close};
