/*
 * Paints a nebula, stars, a saucer and city blocks straight into the image it is given. Shapes say
 * where to draw and Paint functions say which colour a position gets; later fills cover earlier
 * ones, so the order of calls is the order of depth. The nebula assigns every pixel and therefore
 * has to come before the other motifs. Randomness comes from the seed, through a generator or a
 * hash, so equal arguments repeat a picture, while one added or removed draw shifts what follows
 * it.
 */
#include "art.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {
constexpr double pi = 3.14159265358979323846;

// Rises from 0 at e0 to 1 at e1 with a flat slope at both ends, so no edge shows where a ramp
// begins. e0 and e1 must differ. smoothstep(0.35, 0.65, 0.5) gives t = 0.5 and returns 0.5.
double smoothstep(double e0, double e1, double x) {
    double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// A hash for values that must hang on an index and not on how many random numbers were drawn
// before. The unsigned arithmetic wraps by definition, so results agree across platforms.
uint32_t mix_bits(uint32_t a, uint32_t b) {
    uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u + (a << 6) + (a >> 2));
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return h;
}

// Dividing by 2^32 keeps the result below 1 even for the largest h.
double unit(uint32_t h) {
    return h / 4294967296.0;
}

// Light added at a sub-pixel position, shared among the four nearest pixels.
void splat(Image &image, double x, double y, Color c) {
    // Pixel centres lie at .5, hence the shift: x = 10.75 gives ix = 10 and fx = 0.25, so pixel 10
    // gets three quarters of the light and pixel 11 one quarter. floor is needed because a plain
    // cast would round -0.2 up to 0.
    int ix = static_cast<int>(std::floor(x - 0.5)), iy = static_cast<int>(std::floor(y - 0.5));
    double fx = x - 0.5 - ix, fy = y - 0.5 - iy;
    const double weights[4] = {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy};
    for (int k = 0; k < 4; ++k) {
        // Bit 0 of k steps in x and bit 1 in y, matching the order of the weights, which add up to
        // 1. Shares that fall outside the image are dropped.
        int px = ix + (k & 1), py = iy + (k >> 1);
        if (px < 0 || py < 0 || px >= image.width() || py >= image.height())
            continue;
        Color &dst = image.at(px, py);
        dst = add(dst, scale(c, static_cast<float>(weights[k])));
    }
}

// A vertical gradient through several colour stops.
Paint stops(std::vector<std::pair<double, Color>> points) {
    // The list is copied into the returned function, which outlives this call. It must not be
    // empty and must rise in y; two stops on the same row give a hard edge without dividing by
    // zero, as y is already past the first of them.
    return [points](double, double y) {
        if (y <= points.front().first)
            return points.front().second;
        for (size_t i = 1; i < points.size(); ++i) {
            if (y <= points[i].first) {
                double t = (y - points[i - 1].first) / (points[i].first - points[i - 1].first);
                return mix(points[i - 1].second, points[i].second, static_cast<float>(t));
            }
        }
        return points.back().second;
    };
}

// Negative values mean inside, so this is the half plane over y0. Its bounds are huge on three
// sides, which makes it useful for cutting another shape with intersect.
Shape above_row(double y0) {
    return {[y0](double, double y) { return y - y0; }, {-1e4, -1e4, 1e4, y0}};
}
} // namespace

void paint_deep_space(Image &image, uint32_t seed, float nebula_strength) {
    const Color violet = rgb(120, 40, 140), teal = rgb(30, 110, 130), rose = rgb(170, 60, 90);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // One noise unit spans 220 pixels. The other two fields use finer scales, shifted
            // positions and their own seeds, so colour and dust do not follow the outline of the
            // clouds.
            double u = x / 220.0, v = y / 220.0;
            double body = fractal_noise(u, v, 6, seed);
            double hue = fractal_noise(u * 1.7 + 11, v * 1.7 + 5, 4, seed + 101);
            double dust = fractal_noise(u * 3 + 3, v * 3 + 9, 5, seed + 202);
            // Below 0.42 the body gives no cloud, which leaves clear sky, and thin dust dims a
            // cloud to 0.55 of itself at most. With body 0.6 and dust 0.5 this is 0.5 * 0.775 =
            // 0.3875.
            double cloud =
                smoothstep(0.42, 0.78, body) * (0.55 + 0.45 * smoothstep(0.3, 0.7, dust));
            Color tint = mix(mix(violet, teal, static_cast<float>(smoothstep(0.35, 0.65, hue))),
                             rose, static_cast<float>(smoothstep(0.6, 0.8, dust) * 0.5));
            Color base = mix(rgb(2, 3, 10), rgb(7, 5, 18), static_cast<float>(y) / image.height());
            image.at(x, y) = add(base, scale(tint, static_cast<float>(cloud * nebula_strength)));
        }
    }
}

void paint_stars(Image &image, uint32_t seed, int count, int twinkle, double horizon) {
    Rng rng(seed);
    for (int i = 0; i < count; ++i) {
        // The four draws for a star come before the test that may skip it, so changing the horizon
        // or the twinkle set never moves the stars after it.
        double x = rng.range(0, image.width()), y = rng.range(0, image.height());
        // The eighth power makes bright stars rare: a draw of 0.5 gives 0.004, and it takes about
        // 0.79 to pass the glow limit of 0.15 and 0.97 for the spikes.
        double magnitude = std::pow(rng.uniform(), 8.0);
        double warmth = rng.uniform();
        Color tint = warmth < 0.5 ? mix(rgb(170, 200, 255), rgb(255, 255, 255), warmth * 2)
                                  : mix(rgb(255, 255, 255), rgb(255, 214, 170), (warmth - .5f) * 2);
        // A third of the stars flicker: each twinkle set gives them their own brightness.
        uint32_t h = mix_bits(seed, static_cast<uint32_t>(i));
        // h depends on the seed and index alone, so the same stars flicker in each set; the
        // twinkle number enters through the second hash. The factor runs from 0.35 to just under
        // 1.45.
        double flicker = 1;
        if (h % 3 == 0)
            flicker = 0.35 + 1.1 * unit(mix_bits(h, static_cast<uint32_t>(twinkle) + 1));
        double fade = std::clamp(1 - (y - horizon) / 60.0, 0.0, 1.0);
        double brightness = (0.14 + 1.3 * magnitude) * flicker * fade;
        if (brightness <= 0.01)
            continue;
        splat(image, x, y, scale(tint, static_cast<float>(std::min(brightness, 1.0))));
        if (magnitude > 0.15)
            image.glow(x, y, 2 + 6 * magnitude, tint, static_cast<float>(0.25 * brightness), 2.5f);
        if (magnitude > 0.8 && brightness > 0.6) {
            // Cross spikes on the brightest stars.
            double length = 4 + 10 * magnitude * flicker;
            // The spikes fade to nothing at their tips. Magnitude 0.9 without flicker gives length
            // 13, so d runs from 1 to 12; 0 is left out because the star itself is already there.
            for (int d = 1; d < length; ++d) {
                float k = static_cast<float>(0.45 * brightness * std::pow(1 - d / length, 2));
                splat(image, x + d, y, scale(tint, k));
                splat(image, x - d, y, scale(tint, k));
                splat(image, x, y + d, scale(tint, k));
                splat(image, x, y - d, scale(tint, k));
            }
        }
    }
}

// The drawing is laid out on a grid 256 units wide; X, Y and E turn grid positions and radii into
// pixels. Sizes passed without them, such as line widths and glow radii, have to be multiplied by
// s by hand.
void paint_saucer(Image &image, double cx, double top, double width) {
    const double s = width / 256.0;
    auto X = [&](double u) { return cx + (u - 128) * s; };
    auto Y = [&](double v) { return top + v * s; };
    auto E = [&](double u, double v, double rx, double ry) {
        return ellipse(X(u), Y(v), rx * s, ry * s);
    };
    // Stops are written in grid rows and converted here. The returned function copies what it
    // uses, since the locals of this call are gone when it runs. Brightness falls from 1 at the
    // middle to 0.65 at the hull's ends, 128 units out.
    auto metal = [&](std::vector<std::pair<double, Color>> points) {
        for (auto &p : points)
            p.first = Y(p.first);
        Paint base = stops(points);
        return [=](double x, double y) {
            double side = std::abs(x - cx) / (128 * s);
            float shade = static_cast<float>(1.0 - 0.35 * side * side);
            return scale(base(x, y), shade);
        };
    };

    // Underside with its glowing drive port.
    image.fill(E(128, 86, 64, 17), metal({{72, rgb(90, 96, 114)}, {102, rgb(28, 32, 44)}}));
    image.fill(E(128, 97, 32, 9), solid(rgb(70, 200, 120)));
    image.fill(E(128, 97, 22, 6), solid(rgb(170, 255, 190)));
    image.fill(E(128, 97, 11, 3), solid(rgb(240, 255, 244)));

    // The hull, a wide lens of brushed metal.
    image.fill(E(128, 64, 127, 25), metal({{40, rgb(236, 240, 248)},
                                           {56, rgb(178, 186, 202)},
                                           {66, rgb(120, 128, 148)},
                                           {78, rgb(74, 80, 98)},
                                           {89, rgb(40, 44, 58)}}));
    // Panel seams and a sheen.
    for (int k = -3; k <= 3; ++k) {
        // The seams fan outwards: the one for k = -3 runs from 38 at its top to 26 at its foot,
        // and k = 3 from 218 to 230.
        double u = 128 + k * 30;
        image.fill(segment(X(u), Y(46), X(u + k * 4), Y(60), 1.2 * s), solid(rgb(90, 96, 112)),
                   0.5f);
    }
    image.fill(E(96, 50, 58, 4), solid(rgb(255, 255, 255)), 0.55f);

    // The dark band that carries the lights.
    Shape band = subtract(E(128, 70, 123, 14), E(128, 66, 123, 13));
    // The second ellipse sits 4 units higher and removes the upper part, leaving a crescent; in
    // the middle column it covers rows 79 to 84.
    image.fill(band, solid(rgb(34, 38, 52)));
    const int lights = 9;
    for (int k = 0; k < lights; ++k) {
        // Equal steps in angle crowd the lamps towards the ends, like a ring seen from the side.
        // The middle one, k = 4, lies at u = 128, v = 81 with radius 6.5; the first at about u =
        // 24 with radius 4.9.
        double angle = pi * (1 - (k + 0.5) / lights);
        double u = 128 + 106 * std::cos(angle), v = 76 + 5 * std::sin(angle);
        double r = 6.5 * (0.7 + 0.3 * std::sin(angle));
        Color lamp = k % 2 == 0 ? rgb(255, 190, 70) : rgb(110, 255, 150);
        image.glow(X(u), Y(v), 15 * s, lamp, 0.55f, 2);
        image.fill(E(u, v, r, r * 0.9), solid(scale(lamp, 0.85f)));
        image.fill(E(u - r * 0.2, v - r * 0.25, r * 0.5, r * 0.45), solid(rgb(255, 252, 235)));
    }

    // Collar and glass dome, with the pilot inside.
    image.fill(E(128, 44, 64, 10), metal({{34, rgb(230, 234, 242)}, {54, rgb(110, 118, 138)}}));
    Shape dome = intersect(E(128, 44, 50, 42), above_row(Y(44)));
    // stops is called directly here, so its rows need Y(), unlike those given to metal. They match
    // the dome, an ellipse cut at its centre row so that rows 2 to 44 remain.
    image.fill(dome, stops({{Y(2), rgb(170, 250, 245)}, {Y(44), rgb(20, 100, 130)}}));
    image.fill(E(128, 30, 13, 15), solid(rgb(40, 120, 80)), 0.8f);
    image.fill(intersect(E(128, 50, 22, 14), above_row(Y(44))), solid(rgb(40, 120, 80)), 0.8f);
    image.fill(E(122, 28, 4.5, 6), solid(rgb(8, 14, 12)));
    image.fill(E(134, 28, 4.5, 6), solid(rgb(8, 14, 12)));
    image.fill(E(112, 16, 17, 8), solid(rgb(255, 255, 255)), 0.55f);
    image.fill(subtract(dome, grow(dome, -2.5 * s)), solid(rgb(200, 255, 250)), 0.5f);
    // A bright rim along the hull's upper edge.
    Shape rim = subtract(E(128, 64, 127, 25), E(128, 66, 127, 25));
    // The hull minus itself moved 2 units down leaves a thin crescent at the top; the cut at row
    // 60 removes its tapering ends.
    image.fill(intersect(rim, above_row(Y(60))), solid(rgb(255, 255, 255)), 0.6f);
}

// layer indexes the tables below and must be 0, 1 or 2. Several random draws happen only in some
// branches, so changing a chance or a layer test alters the buildings that follow.
void paint_skyline(Image &image, uint32_t seed, int layer, double min_top, double max_top) {
    Rng rng(seed);
    const Color walls[3] = {rgb(40, 34, 74), rgb(18, 18, 40), rgb(7, 8, 18)};
    const double widths[3][2] = {{18, 46}, {28, 64}, {40, 96}};
    const int window_w[3] = {0, 2, 3}, window_h[3] = {0, 3, 4};
    const double lit_share[3] = {0, 0.22, 0.32};
    Color wall = walls[layer];
    double x = -rng.range(0, 20);
    while (x < image.width() + 10) {
        double w = rng.range(widths[layer][0], widths[layer][1]);
        double top = rng.range(min_top, max_top);
        if (rng.uniform() < 0.15)
            top = min_top - rng.range(0, 30); // a tower stands out
        // Two rows past the edge, so the block's lower border stays out of the picture.
        double bottom = image.height() + 2;
        Shape block = rounded_rect(x, top, x + w, bottom, 0);
        // Setbacks and rooftop fittings.
        if (rng.uniform() < 0.35)
            block = unite(
                block, rounded_rect(x + w * 0.2, top - rng.range(8, 24), x + w * 0.8, top + 1, 0));
        // The bounds include the setback, so the mast stands on the real top, while windows and
        // tank are placed from top, the main block's edge.
        double roof = block.bounds.y0;
        image.fill(block, vertical(roof, mix(wall, rgb(80, 70, 120), 0.15f), roof + 60, wall));
        if (rng.uniform() < 0.5) {
            double ax = x + w * rng.range(0.3, 0.7), height = rng.range(10, 34);
            image.fill(segment(ax, roof, ax, roof - height, 1.5), solid(wall));
            if (layer > 0)
                image.glow(ax, roof - height, 5, rgb(255, 60, 50), 0.9f);
        }
        if (layer == 2 && rng.uniform() < 0.25) {
            double tx = x + w * rng.range(0.2, 0.6);
            image.fill(rounded_rect(tx, top - 16, tx + 14, top - 6, 3), solid(wall));
            image.fill(segment(tx + 3, top - 6, tx + 2, top, 1.5), solid(wall));
            image.fill(segment(tx + 11, top - 6, tx + 12, top, 1.5), solid(wall));
        }
        if (layer > 0) {
            // The step is window plus wall: 5 by 7 pixels for layer 1, 7 by 9 for layer 2. Layer 0
            // has windows of size 0 and skips this part.
            int ww = window_w[layer], wh = window_h[layer];
            int gap_x = ww + (layer == 2 ? 4 : 3), gap_y = wh + (layer == 2 ? 5 : 4);
            // Drawn once per building, so its lit windows share a warm or a cold colour. Unlit
            // ones are painted too, slightly lighter than the wall.
            double warm_building = rng.uniform();
            for (double wy = top + 6; wy + wh < image.height(); wy += gap_y) {
                for (double wx = x + 4; wx + ww < x + w - 3; wx += gap_x) {
                    double roll = rng.uniform();
                    Color c;
                    if (roll < lit_share[layer]) {
                        Color lamp = warm_building < 0.7 ? rgb(255, 206, 120) : rgb(170, 220, 255);
                        c = scale(lamp, static_cast<float>(rng.range(0.55, 1.0)));
                    } else {
                        c = mix(wall, rgb(60, 60, 100), 0.25f);
                    }
                    image.fill(rounded_rect(wx, wy, wx + ww, wy + wh, 0), solid(c));
                }
            }
        }
        // Blocks of the far layer touch or overlap, which closes the haze; nearer rows may leave
        // up to 8 pixels of sky. The smallest advance is 12 pixels, so the loop ends.
        x += w + (layer == 0 ? -rng.range(0, 6) : rng.range(-4, 8));
    }
}
