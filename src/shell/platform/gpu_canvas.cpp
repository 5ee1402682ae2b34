/*
 * Draws the game's picture to a window through an SDL renderer in two steps: changed rectangles go
 * into one texture, which is enlarged by a whole number into a second and from there fitted to the
 * window. Opening makes the renderer and the first texture; planning makes the second and sets the
 * area that sending draws to, so a plan must succeed before anything is shown. Forgetting drops
 * both textures but keeps the renderer, and updates and sends then do nothing until the next plan.
 */
#include "shell/platform/gpu_canvas.h"

#include "shell/globals.h"

#include <SDL.h>

#include <cstdlib>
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

// Whether the renderer draws on the CPU after all: SDL's own software renderer, or a GL driver
// that rasterises in software (a desktop without a GPU, or a virtual one).
bool draws_in_software() {
    // A failed query or a missing GL name counts as software, so an unforced open then fails. Only
    // GL drivers are asked for their name; the prefix takes in opengles2 as well, and other
    // accelerated renderers are accepted as they are.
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
} // namespace

PresentChoice present_choice() {
    const char *asked = std::getenv("ZODI_PRESENT");
    if (asked && std::strcmp(asked, "gpu") == 0)
        return PresentChoice::gpu;
    if (asked && std::strcmp(asked, "cpu") == 0)
        return PresentChoice::cpu;
    return desktop_may_have_gpu() ? PresentChoice::automatic : PresentChoice::cpu;
}

bool open_gpu_canvas(SDL_Window *window, bool forced) {
    close_gpu_canvas();
    // Frames keep their own pace: the renderer waits for no retrace. Forced, it may be SDL's
    // software renderer where there is no other (SDL still tries the accelerated ones first).
    const Uint32 flags = SDL_RENDERER_TARGETTEXTURE | (forced ? 0 : SDL_RENDERER_ACCELERATED);
    renderer = SDL_CreateRenderer(window, -1, flags);
    if (!renderer)
        return false;
    if (!forced && draws_in_software()) {
        close_gpu_canvas();
        return false;
    }
    if (!make_picture_texture()) {
        close_gpu_canvas();
        return false;
    }
    return true;
}

void close_gpu_canvas() {
    // Textures go before their renderer: destroying the renderer frees them too and would leave
    // these pointers dangling.
    release_textures();
    if (renderer)
        SDL_DestroyRenderer(renderer);
    renderer = nullptr;
}

bool plan_gpu_canvas(PictureArea *planned) {
    int width = 0;
    int height = 0;
    if (!renderer || SDL_GetRendererOutputSize(renderer, &width, &height) != 0)
        return false;
    if (!picture && !make_picture_texture())
        return false;
    area = fit_picture(width, height);
    const int scale = sharp_prescale(area);
    // A resize that keeps the same whole scale keeps the texture, and only the area changes. Scale
    // 2 needs 1280x960.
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
    *planned = area;
    return true;
}

void forget_gpu_textures() {
    release_textures();
}

void update_gpu_picture(const SDL_Surface *from, const std::vector<SDL_Rect> &rects) {
    if (!picture)
        return;
    for (const SDL_Rect &rect : rects) {
        // The source starts at the rectangle's own corner: with a pitch of 2560 and 4 bytes a
        // pixel, x 10 and y 2 give 5120 + 40 = 5160 bytes in.
        const auto *corner = static_cast<const unsigned char *>(from->pixels) +
                             rect.y * from->pitch + rect.x * from->format->BytesPerPixel;
        SDL_UpdateTexture(picture, &rect, corner, from->pitch);
    }
}

void send_gpu_picture() {
    if (!renderer || !picture || !sharp_picture)
        return;
    // The whole picture is enlarged anew each time, so the second texture's old contents never
    // matter.
    SDL_SetRenderTarget(renderer, sharp_picture);
    SDL_RenderCopy(renderer, picture, nullptr, nullptr);
    // Back to the window before clearing, or the black would wipe the enlarged picture.
    SDL_SetRenderTarget(renderer, nullptr);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, SDL_ALPHA_OPAQUE);
    // Paints the borders that the area leaves free, since what the back buffer holds after a
    // present is undefined.
    SDL_RenderClear(renderer);
    const SDL_Rect to = {area.x, area.y, area.width, area.height};
    SDL_RenderCopy(renderer, sharp_picture, nullptr, &to);
    SDL_RenderPresent(renderer);
}
