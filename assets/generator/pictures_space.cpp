#include "art.h"
#include "pictures.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr int screen_w = 640, screen_h = 480;
// The saucer picture: the intro shrinks it by 256/190 x 109/190 pixels a step to nothing,
// and the game needs it narrower than half the screen.
constexpr int ufo_w = 256, ufo_h = 109;
constexpr uint32_t starfield_seed = 1977;
constexpr uint32_t scene_seed = 4242;

// A soft beam of light from a point on the ground into the sky, added to the canvas.
void searchlight(Image &image, double x0, double y0, double x1, double y1, double spread,
                 Color color, float strength) {
    double dx = x1 - x0, dy = y1 - y0, length = std::hypot(dx, dy);
    double nx = -dy / length, ny = dx / length;
    Shape wedge = polygon({{x0 - nx * 3, y0 - ny * 3},
                           {x0 + nx * 3, y0 + ny * 3},
                           {x1 + nx * spread, y1 + ny * spread},
                           {x1 - nx * spread, y1 - ny * spread}});
    image.add_light(
        wedge,
        [=](double x, double y) {
            double along = ((x - x0) * dx + (y - y0) * dy) / (length * length);
            double across =
                std::abs((x - x0) * nx + (y - y0) * ny) / (3 + spread * std::max(along, 0.0));
            double k = (1 - along) * std::pow(std::max(0.0, 1 - across), 1.5);
            return scale(color, static_cast<float>(std::max(k, 0.0)));
        },
        strength);
}
} // namespace

Image make_starfield(int twinkle) {
    Image image(screen_w, screen_h);
    paint_deep_space(image, starfield_seed, 0.42f);
    paint_stars(image, starfield_seed + 1, 2600, twinkle, screen_h + 100);
    return image;
}

Image make_ufo() {
    Image image(ufo_w, ufo_h, Color{}, 0);
    paint_saucer(image, ufo_w / 2.0, 0, ufo_w);
    return image;
}

Image make_scene() {
    Image image(screen_w, screen_h);
    // Night sky: deep blue overhead, a violet city haze toward the skyline.
    for (int y = 0; y < screen_h; ++y) {
        for (int x = 0; x < screen_w; ++x) {
            double t = y / 330.0;
            Color sky = t < 0.6 ? mix(rgb(4, 6, 22), rgb(22, 20, 58), static_cast<float>(t / 0.6))
                                : mix(rgb(22, 20, 58), rgb(86, 46, 86),
                                      static_cast<float>(std::min(1.0, (t - 0.6) / 0.4)));
            double n = fractal_noise(x / 160.0, y / 90.0, 5, scene_seed);
            image.at(x, y) = add(sky, scale(rgb(40, 30, 70), static_cast<float>(n * 0.25)));
        }
    }
    paint_stars(image, scene_seed + 1, 700, 0, 200);

    // The moon with its halo and a few cold clouds drifting in front.
    const double moon_x = 520, moon_y = 88, moon_r = 30;
    image.glow(moon_x, moon_y, 170, rgb(120, 130, 190), 0.22f, 2.2f);
    image.glow(moon_x, moon_y, 60, rgb(200, 210, 255), 0.25f, 2);
    image.fill(circle(moon_x, moon_y, moon_r), [&](double x, double y) {
        // Lit from the upper left, with dark seas.
        double limb = std::hypot(x - moon_x + 8, y - moon_y + 8) / (moon_r * 1.5);
        Color c = mix(rgb(250, 248, 235), rgb(170, 172, 190), static_cast<float>(limb));
        double sea = fractal_noise(x / 14.0, y / 14.0, 4, scene_seed + 7);
        return scale(c, static_cast<float>(sea > 0.55 ? 0.9 - (sea - 0.55) * 1.2 : 0.9));
    });
    for (int y = 90; y < 260; ++y) {
        for (int x = 0; x < screen_w; ++x) {
            double n = fractal_noise(x / 130.0, y / 22.0, 5, scene_seed + 9);
            double cloud =
                std::clamp((n - 0.55) * 3.2, 0.0, 1.0) * std::sin((y - 90) / 170.0 * 3.14159);
            double lit = std::max(0.0, 1 - std::hypot(x - moon_x, y - moon_y) / 420);
            Color c = mix(rgb(40, 36, 78), rgb(150, 150, 200), static_cast<float>(lit));
            image.blend_pixel(x, y, c, static_cast<float>(cloud * 0.55));
        }
    }

    // Searchlights sweep the sky from the streets.
    searchlight(image, 140, 470, 250, -40, 46, rgb(200, 220, 255), 0.16f);
    searchlight(image, 500, 470, 395, -30, 40, rgb(200, 220, 255), 0.13f);
    // The city's glow on the haze.
    for (int y = 200; y < screen_h; ++y)
        for (int x = 0; x < screen_w; ++x)
            image.at(x, y) =
                add(image.at(x, y),
                    scale(rgb(120, 60, 70),
                          static_cast<float>(std::clamp((y - 200) / 220.0, 0.0, 1.0) * 0.35)));

    paint_skyline(image, scene_seed + 20, 0, 250, 300);
    paint_skyline(image, scene_seed + 21, 1, 282, 336);
    paint_skyline(image, scene_seed + 22, 2, 318, 392);
    return image;
}
