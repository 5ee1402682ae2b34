#include "icon.h"

#include "art.h"
#include "pictures.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {
// Where the icon's sky is cut from the intro's starfield: a violet stretch of the nebula,
// sky_span pixels square.
constexpr int sky_x = 236, sky_y = 228, sky_span = 128;
// The beam's pale grey with a touch of blue, as the game draws it.
const Color beam = {0.78f, 0.78f, 0.82f};

// The sky patch at `size` pixels: each pixel is the mean of the patch's pixels under it,
// weighted by how much of each it covers, so stars neither vanish nor sparkle when shrunk.
Image resample_sky(const Image &patch, int size) {
    Image out(size, size);
    const double step = static_cast<double>(patch.width()) / size;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const double x0 = x * step, x1 = x0 + step, y0 = y * step, y1 = y0 + step;
            Color sum{};
            double weight = 0;
            for (int sy = static_cast<int>(y0); sy < y1 && sy < patch.height(); ++sy) {
                for (int sx = static_cast<int>(x0); sx < x1 && sx < patch.width(); ++sx) {
                    double w = (std::min<double>(x1, sx + 1) - std::max<double>(x0, sx)) *
                               (std::min<double>(y1, sy + 1) - std::max<double>(y0, sy));
                    sum = add(sum, scale(patch.at(sx, sy), static_cast<float>(w)));
                    weight += w;
                }
            }
            out.at(x, y) = scale(sum, static_cast<float>(1 / weight));
        }
    }
    return out;
}

// The beam and the saucer drawn into the square of side `s` whose corner is (x0, y0).
void paint_saucer_and_beam(Image &icon, double x0, double y0, double s) {
    // The beam zigzags up from the bottom edge to the saucer's drive port.
    const std::vector<std::pair<double, double>> bolt = {
        {0.50, 0.96}, {0.44, 0.86}, {0.55, 0.78}, {0.47, 0.68}, {0.50, 0.56}};
    for (size_t i = 1; i < bolt.size(); ++i) {
        Shape part = segment(x0 + bolt[i - 1].first * s, y0 + bolt[i - 1].second * s,
                             x0 + bolt[i].first * s, y0 + bolt[i].second * s, 0.035 * s);
        icon.fill(grow(part, 0.03 * s), solid(rgb(90, 110, 200)), 0.35f);
        icon.fill(part, solid(beam));
    }

    // The saucer, nearly as wide as the square, a little above the middle.
    const double width = 0.86 * s, height = width * 109 / 256;
    paint_saucer(icon, x0 + s / 2, y0 + 0.40 * s - height / 2, width);
}

// The sky as a paint for `icon.fill`.
auto sky_paint(const Image &sky) {
    return [&sky](double x, double y) {
        int ix = std::clamp(static_cast<int>(x), 0, sky.width() - 1);
        int iy = std::clamp(static_cast<int>(y), 0, sky.height() - 1);
        return sky.at(ix, iy);
    };
}

Image sky_of_size(int size) {
    return resample_sky(make_starfield(0).crop(sky_x, sky_y, sky_span, sky_span), size);
}
} // namespace

Image make_icon(int size) {
    const double s = size;
    Image sky = sky_of_size(size);
    Image icon(size, size, Color{}, 0);
    icon.fill(rounded_rect(0.03 * s, 0.03 * s, 0.97 * s, 0.97 * s, 0.16 * s), sky_paint(sky));
    paint_saucer_and_beam(icon, 0, 0, s);
    return icon;
}

Image make_maskable_icon(int size) {
    const double s = size;
    Image sky = sky_of_size(size);
    Image icon(size, size, Color{}, 0);
    icon.fill(rounded_rect(-1, -1, s + 1, s + 1, 0), sky_paint(sky));
    // A launcher may cut the icon down to the circle of 80 % of its width around the middle:
    // the saucer and beam at that size stay whole in it.
    paint_saucer_and_beam(icon, 0.1 * s, 0.1 * s, 0.8 * s);
    return icon;
}

std::string window_icon_header(int size) {
    const Image icon = make_icon(size);
    std::string text =
        "// The game window's icon, drawn by zodi_assetgen --only icon: the saucer at " +
        std::to_string(size) +
        " pixels square,\n// each pixel 0xAARRGGBB, row by row from the top.\n"
        "#pragma once\n\n#include <cstdint>\n\nconstexpr int window_icon_size = " +
        std::to_string(size) + ";\nconstexpr uint32_t window_icon_pixels[] = {\n";
    constexpr int per_line = 8;
    char pixel[16];
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const Color c = icon.at(x, y);
            const uint32_t argb = static_cast<uint32_t>(to_byte(icon.alpha(x, y))) << 24 |
                                  static_cast<uint32_t>(to_byte(c.r)) << 16 |
                                  static_cast<uint32_t>(to_byte(c.g)) << 8 | to_byte(c.b);
            const bool line_start = (y * size + x) % per_line == 0;
            std::snprintf(pixel, sizeof pixel, "%s0x%08x,", line_start ? "    " : " ",
                          static_cast<unsigned>(argb));
            text += pixel;
            if ((y * size + x) % per_line == per_line - 1)
                text += "\n";
        }
    }
    text += "};\n";
    return text;
}
