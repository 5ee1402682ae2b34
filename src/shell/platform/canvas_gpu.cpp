// The window's picture drawn by the GPU through SDL's accelerated renderer: the 640x480 picture
// in a texture, updated where it changed, scaled up by a whole number with nearest filtering
// into a second texture and from there to the window with linear filtering: sharp pixels,
// smooth edges, and no scaling on the CPU. Not to be had where there is no GPU to draw with (no
// accelerated renderer, or one that draws in software such as Mesa's llvmpipe) unless the GPU
// is forced, or when it cannot be opened.
#include "shell/platform/canvas_backend.h"

#include "shell/globals.h"
#include "shell/platform/platform.h"

#include <cstring>

namespace {
constexpr unsigned gl_renderer_name = 0x1F01; // GL_RENDERER
// Names that GL drivers drawing on the CPU give themselves.
constexpr const char *software_rasterisers[] = {"llvmpipe", "softpipe", "Software Rasterizer",
                                                "SwiftShader"};

SDL_Renderer *renderer = nullptr;
SDL_Texture *picture = nullptr;       // the game's picture as it draws it
SDL_Texture *sharp_picture = nullptr; // the picture at a whole multiple of its size
int sharp_scale = 0;
PictureArea area = {0, 0, screen_width, screen_height};
// The picture at its own size in window pixels (SDL_PIXELFORMAT_RGB888: the colours are turned
// from the game's as for the window surface, so that both ways show the same), the rectangles
// sent going from here to the picture's texture.
SDL_Surface *stage = nullptr;

// Whether the renderer draws on the CPU after all: SDL's own software renderer, or a GL driver
// that rasterises in software (a desktop without a GPU, or a virtual one).
bool draws_in_software() {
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

bool make_picture_texture() {
    picture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                screen_width, screen_height);
    if (picture)
        SDL_SetTextureScaleMode(picture, SDL_ScaleModeNearest);
    return picture != nullptr;
}

void release_textures() {
    if (sharp_picture)
        SDL_DestroyTexture(sharp_picture);
    if (picture)
        SDL_DestroyTexture(picture);
    sharp_picture = nullptr;
    picture = nullptr;
    sharp_scale = 0;
}

void close() {
    release_textures();
    if (renderer)
        SDL_DestroyRenderer(renderer);
    renderer = nullptr;
    if (stage)
        SDL_FreeSurface(stage);
    stage = nullptr;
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
    renderer = SDL_CreateRenderer(window, -1, flags);
    if (!renderer)
        return false;
    stage =
        SDL_CreateRGBSurfaceWithFormat(0, screen_width, screen_height, 32, SDL_PIXELFORMAT_RGB888);
    if ((!forced && draws_in_software()) || !make_picture_texture() || !stage) {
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
    if (!renderer || SDL_GetRendererOutputSize(renderer, &width, &height) != 0)
        return false;
    int point_width = 0;
    int point_height = 0;
    SDL_GetWindowSize(window, &point_width, &point_height);
    if (!picture && !make_picture_texture())
        return false;
    area = fit_picture(width, height);
    const int scale = sharp_prescale(area);
    if (scale != sharp_scale || !sharp_picture) {
        if (sharp_picture)
            SDL_DestroyTexture(sharp_picture);
        sharp_picture =
            SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                              screen_width * scale, screen_height * scale);
        if (!sharp_picture) {
            sharp_scale = 0;
            return false;
        }
        SDL_SetTextureScaleMode(sharp_picture, SDL_ScaleModeLinear);
        sharp_scale = scale;
    }
    planned->format = stage->format;
    planned->drawn = {0, 0, screen_width, screen_height};
    planned->shown = area_in_points(area, width, height, point_width, point_height);
    return true;
}

SDL_Surface *take() {
    return stage;
}

// The rectangles into the picture's texture; then the picture to the window, black around it.
void send(const SDL_Rect *rects, int count) {
    if (!renderer || !picture || !sharp_picture)
        return;
    for (int i = 0; i < count; ++i) {
        const SDL_Rect &rect = rects[i];
        const auto *corner = static_cast<const unsigned char *>(stage->pixels) +
                             rect.y * stage->pitch + rect.x * stage->format->BytesPerPixel;
        SDL_UpdateTexture(picture, &rect, corner, stage->pitch);
    }
    SDL_SetRenderTarget(renderer, sharp_picture);
    SDL_RenderCopy(renderer, picture, nullptr, nullptr);
    SDL_SetRenderTarget(renderer, nullptr);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, SDL_ALPHA_OPAQUE);
    SDL_RenderClear(renderer);
    const SDL_Rect to = {area.x, area.y, area.width, area.height};
    SDL_RenderCopy(renderer, sharp_picture, nullptr, &to);
    SDL_RenderPresent(renderer);
}

// The renderer holds the window's pixels.
SDL_Surface *shown() {
    return nullptr;
}

void forget_textures() {
    release_textures();
}
} // namespace

const CanvasBackend gpu_canvas = {true, open, plan, take, send, shown, forget_textures, close};
